/*
 * Runs Chromium and ImageMagick's convert through the shell and turns their output into values a
 * test can compare. OpenPage sends the DOM, log and screenshot to files in the caller's directory,
 * then reads the first two back and filters the log for messages about the page. The screenshot
 * stays on disk as a path, which CountColours decodes later, so the directory must outlive that
 * call.
 */
#include "Browser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace BrowserTest {
namespace {

// A file that cannot be opened reads as an empty string, so OpenPage still returns a run when the
// browser left no output.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shell's quoting of `text`: the paths are the test's own, but a
// $TMPDIR with a space in it must not split them.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> PageMessagesOf(const std::string& log) {
  std::vector<std::string> messages;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(":CONSOLE") != std::string::npos ||
        line.find("Page load failed") != std::string::npos)
      messages.push_back(line);
  }
  return messages;
}

}  // namespace

std::optional<std::string> FindChromium() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry means the current directory, so "/usr/bin::/bin" also tries ./chromium.
    const std::string candidate = (dir.empty() ? "." : dir) + "/chromium";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

TTempDir::TTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kolmira-browser.XXXXXX";
  // mkdtemp overwrites the six X's in place, so after success the pattern holds the real directory
  // name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  Path_ = pattern;
}

TTempDir::~TTempDir() {
  // With an error code remove_all does not throw on a file system error, which would end the
  // process if it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(Path_, ignored);
}

TBrowserRun OpenPage(const std::string& chromium, const std::string& page, const std::string& dir,
                     int width, int height) {
  TBrowserRun run;
  run.Screenshot = dir + "/screenshot.png";
  const std::string dom = dir + "/dom.html";
  const std::string log = dir + "/chromium.log";
  // --no-sandbox: the tests run as root, where Chromium's sandbox refuses
  // to start. --disable-gpu: a container has none.
  const std::string command =
      "timeout --kill-after=5 60 " + Quoted(chromium) +
      " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
      Quoted(dir + "/profile") +
      " --enable-logging=stderr --v=0 --window-size=" + std::to_string(width) + "," +
      std::to_string(height) + " --screenshot=" + Quoted(run.Screenshot) + " --dump-dom " +
      Quoted("file://" + page) + " >" + Quoted(dom) + " 2>" + Quoted(log) + " </dev/null";
  const int status = std::system(command.c_str());
  // system returns a wait status, or -1 when no child could be made; 128 marks a shell that did
  // not exit normally.
  run.Status = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  run.Dom = ReadAll(dom);
  run.Log = ReadAll(log);
  run.PageMessages = PageMessagesOf(run.Log);
  return run;
}

std::vector<std::size_t> CountColours(const std::string& path, const std::vector<TRgb>& colours) {
  const std::string command = "convert " + Quoted(path) + " -depth 8 ppm:-";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run convert");
  std::string ppm;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ppm.append(buffer, n);
  // The exit status is known only once the pipe is drained and closed; a failed convert shows up
  // here.
  if (::pclose(pipe) != 0) throw std::runtime_error("convert cannot read " + path);
  // "P6 <width> <height> <maxval>" and one white-space character, then the
  // pixels, three bytes each.
  std::istringstream header(ppm);
  std::string magic;
  std::size_t width = 0, height = 0, maxval = 0;
  header >> magic >> width >> height >> maxval;
  if (magic != "P6" || maxval != 255 || !header)
    throw std::runtime_error(path + " is no 8-bit PPM");
  // Extraction stops right after maxval: for "P6\n1100 2000\n255\n" tellg is 16 and the pixels
  // start at 17.
  const std::size_t offset = std::size_t(header.tellg()) + 1;
  if (ppm.size() < offset + width * height * 3)
    throw std::runtime_error(path + ": the PPM is short");
  std::vector<std::size_t> counts(colours.size());
  for (std::size_t i = offset; i < offset + width * height * 3; i += 3) {
    for (std::size_t c = 0; c < colours.size(); ++c) {
      // Plain char may be signed: without the cast a byte 0xa8 would compare as -88, not 168.
      if (std::uint8_t(ppm[i]) == colours[c].R && std::uint8_t(ppm[i + 1]) == colours[c].G &&
          std::uint8_t(ppm[i + 2]) == colours[c].B)
        ++counts[c];
    }
  }
  return counts;
}

std::size_t Occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  // Resuming past the whole match counts without overlap: "aa" occurs twice in "aaaa".
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace BrowserTest
