// A page opened in real headless Chromium (Debian's `chromium`), for the
// tests of the pages the programs write: the DOM the browser built from
// it, a screenshot, and what it logged about the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace BrowserTest {

// The chromium program on PATH; nothing when it is not installed.
std::optional<std::string> FindChromium();

// A directory of the test's own under $TMPDIR, removed with everything in
// it when the object goes.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
};

struct TBrowserRun {
  int Status = -1;         // chromium's exit status (124: killed by the timeout)
  std::string Dom;         // --dump-dom: the document as the browser parsed it
  std::string Log;         // its stderr with --enable-logging=stderr
  std::string Screenshot;  // the PNG's path
  // What the browser said about the page itself: each console message
  // (the page has no script, so any is an error: a blocked fetch, a
  // violated policy) and a failed load. Chromium's own noise about D-Bus
  // and the GPU of a headless container is no part of it.
  std::vector<std::string> PageMessages;
};

// Opens the file at `page` with a private profile in `dir`, in a window of
// `width` x `height` pixels, taking the screenshot and dumping the DOM in
// one load, killed after 60 s.
TBrowserRun OpenPage(const std::string& chromium, const std::string& page, const std::string& dir,
                     int width, int height);

struct TRgb {
  std::uint8_t R, G, B;
};

// How many pixels of the PNG at `path` have exactly each colour of
// `colours`, read through ImageMagick's `convert` as a binary PPM. Throws
// std::runtime_error when it cannot be read.
std::vector<std::size_t> CountColours(const std::string& path, const std::vector<TRgb>& colours);

// How many times `needle` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& needle);

}  // namespace BrowserTest
