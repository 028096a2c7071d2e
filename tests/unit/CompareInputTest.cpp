// `kolmira-bench compare` on input that is not what the runner writes:
// files too large or endless, numbers out of range or of the wrong kind,
// and text with terminal escape codes in it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CompareFixture.h"
#include "app/compare/ResultFile.h"
#include "app/io/InputFile.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testx::CompareCommand;
using testx::Result;
using testx::WithEnvironment;

// Waits for `pid` up to `seconds`; its exit code, or 128 + the signal that
// ended it; -1 when it had to be killed.
int WaitFor(pid_t pid, int seconds) {
  for (int tick = 0; tick < seconds * 100; ++tick) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST_F(CompareCommand, RefusesAFileLargerThanTheBoundWithoutReadingIt) {
  const std::string good = Write("good.json", Result({60, 61, 62}));
  // Sparse: the bound plus one byte takes no disk and, read, would be
  // 256 MiB of zeros.
  const std::string large = Directory + "/large.json";
  const int fd = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(Runner::Compare::kMaxResultFileBytes) + 1), 0);
  close(fd);
  EXPECT_EQ(Run({good, large}), 1);
  EXPECT_EQ(Err.str(), "kolmira-bench compare: " + large +
                           ": cannot be read (it is larger than 256 MiB, the most accepted)\n");
}

TEST(BoundedRead, TakesUpToTheBoundFromFilesAndStreams) {
  char pattern[] = "/tmp/kolmira-read-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "0123456789", 10), 10);
  close(fd);
  EXPECT_EQ(App::ReadBoundedFile(pattern, 10), "0123456789");
  EXPECT_THROW(App::ReadBoundedFile(pattern, 9), App::TFileError);
  unlink(pattern);
  // A device reports no size: the bound holds as it is read.
  EXPECT_EQ(App::ReadBoundedFile("/dev/null", 0), "");
  try {
    App::ReadBoundedFile("/dev/zero", 100000);
    ADD_FAILURE() << "/dev/zero was read to its end";
  } catch (const App::TFileError& error) {
    EXPECT_STREQ(error.what(), "it is larger than 100000 bytes, the most accepted");
  }
}

// An endless input ends the command with one line instead of taking all
// memory. The command runs in a child with its address space limited, so a
// reader without a bound meets the limit (and dies of std::bad_alloc)
// instead of the machine's memory.
TEST_F(CompareCommand, RefusesEndlessInputUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  const std::string good = Write("good.json", Result({60, 61, 62}));
  const std::string fifo = Directory + "/endless.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Writes zeros into the FIFO until its reader goes (SIGPIPE ends it).
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    alarm(60);
    const int out = open(fifo.c_str(), O_WRONLY);
    static const char zeros[1 << 16] = {};
    while (out >= 0 && write(out, zeros, sizeof zeros) > 0) {
    }
    _exit(0);
  }
  for (const std::string& endless : {std::string("/dev/zero"), fifo}) {
    const std::string errPath = Directory + "/err.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(60);
      const rlimit memory{std::size_t(1) << 30, std::size_t(1) << 30};
      setrlimit(RLIMIT_AS, &memory);
      // Whatever escapes the command ends the child as it would end the
      // program, not in the test's own code.
      try {
        std::ostringstream out;
        std::ofstream err(errPath);
        const char* argv[] = {"compare", good.c_str(), endless.c_str()};
        const int code = Runner::Compare::Run(3, argv, out, err);
        err.close();
        _exit(code);
      } catch (...) {
        std::abort();
      }
    }
    EXPECT_EQ(WaitFor(child, 60), 1) << endless;
    std::ifstream err(errPath);
    const std::string line((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(line, "kolmira-bench compare: " + endless +
                        ": cannot be read (it is larger than 256 MiB, the most accepted)\n");
  }
  EXPECT_EQ(WaitFor(writer, 10), 128 + SIGPIPE);
}

struct TBadNumber {
  std::function<void(json&)> Change;
  const char* Message;
};

// Every number the comparison uses is checked where it is read, and the
// line names the run and the field. 1e999 does not fit a double: the JSON
// parser gives up on it, and the reader still says where it was.
TEST_F(CompareCommand, RefusesNumbersOutOfRangeNamingTheRunAndTheField) {
  const auto phase = [](int run, const char* name, json value) {
    return [=](json& r) { r["runs"][run]["phases_us"][name] = value; };
  };
  const auto field = [](int run, const char* name, json value) {
    return [=](json& r) { r["runs"][run][name] = value; };
  };
  const auto raw = [](int run, const char* name, const char* text) {
    return [=](json& r) { r["runs"][run][name] = std::string("@") + text + "@"; };
  };
  const std::vector<TBadNumber> cases{
      {raw(1, "elapsed_us", "1e999"), "run 2: field \"elapsed_us\" is out of range (1e999)"},
      {[](json& r) { r["runs"][0]["phases_us"]["tour"] = "@-1e999@"; },
       "run 1: phases_us: field \"tour\" is out of range (-1e999)"},
      {field(1, "elapsed_us", 1e308),
       "run 2: field \"elapsed_us\" is 1e+308, more than an hour (3600000000)"},
      {raw(0, "elapsed_us", "12345678901234567890123456"),
       "run 1: field \"elapsed_us\" is 1.2345678901234568e+25, more than an hour (3600000000)"},
      {field(0, "elapsed_us", 60000.5),
       "run 1: field \"elapsed_us\" is 60000.5, not whole microseconds"},
      {field(1, "elapsed_us", 0), "run 2: field \"elapsed_us\" is 0, and a run takes time"},
      {phase(0, "tour", 70000),
       "run 1: phases_us: field \"tour\" is 70000, more than the run's \"elapsed_us\" (60000)"},
      {phase(1, "lines", 20000),
       "run 2: phases_us: the phases add up to 66998, more than the run's \"elapsed_us\" "
       "(61000)"},
      {phase(1, "ellipses", 0.25),
       "run 2: phases_us: field \"ellipses\" is 0.25, not whole "
       "microseconds"},
      {field(0, "score", 1e300),
       "run 1: field \"score\" is 1e+300, not a whole number from 0 to 2147483647"},
      {field(1, "score", -5),
       "run 2: field \"score\" is -5, not a whole number from 0 to "
       "2147483647"},
      {[](json& r) {
         r = WithEnvironment(r, "Openbox");
         r["environment"]["screen"]["width"] = 1e308;
       },
       "environment: field \"screen.width\" is 1e+308, not a whole number from 0 to 4294967295"},
      {[](json& r) {
         r = WithEnvironment(r, "Openbox");
         r["environment"]["cpu"]["count"] = "@1e999@";
       },
       "field \"environment.cpu.count\" is out of range (1e999)"},
  };
  const std::string good = Write("good.json", Result({60, 61, 62}));
  for (const TBadNumber& bad : cases) {
    json result = Result({60, 61});
    bad.Change(result);
    std::string text = result.dump();
    // "@1e999@" stands for a number JSON can spell but a double cannot hold.
    for (std::size_t at; (at = text.find("\"@")) != std::string::npos;) {
      const std::size_t end = text.find("@\"", at);
      text = text.substr(0, at) + text.substr(at + 2, end - at - 2) + text.substr(end + 2);
    }
    const std::string path = Write("bad.json", text);
    EXPECT_EQ(Run({good, path}), 1) << bad.Message;
    EXPECT_EQ(Err.str(), "kolmira-bench compare: " + path + ": " + bad.Message + "\n");
    EXPECT_EQ(Out.str(), "");
  }
  // A deeply nested document is not one of ours, and is not built.
  const std::string deep = Write("deep.json", std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_EQ(Run({good, deep}), 1);
  EXPECT_EQ(Err.str(), "kolmira-bench compare: " + deep +
                           ": not a kolmira-bench result (nested more than 16 levels deep)\n");
}

// Text from a file (the window manager's name, the runner's reasons) and
// the files' names reach a terminal or the picture only with their control
// characters escaped: an OSC sequence could retitle the terminal, a CSI one
// clear it, and XML takes no control characters at all.
TEST_F(CompareCommand, EscapesControlCharactersFromFilesAndNames) {
  json hostile = WithEnvironment(Result({60, 61, 62}),
                                 "\x1b]0;owned\x07Openbox\xc2\x9b"
                                 "2J");
  hostile["valid"] = false;
  hostile["invalid_reasons"] = {"spread\r\x1b[2Kfine"};
  const std::string base = Write("base.json", WithEnvironment(Result({60, 61, 62}), nullptr));
  const std::string path = Write("new\x1b[31m.json", hostile);
  const std::string svg = Directory + "/runs.svg";
  EXPECT_EQ(Run({base, path, "--svg", svg}), 0);
  const std::string shownPath = Directory + "/new\\x1b[31m.json";
  EXPECT_THAT(Out.str(), HasSubstr("B  " + shownPath + " "));
  EXPECT_THAT(Out.str(), HasSubstr("\\x1b]0;owned\\x07Openbox\\u009b2J"));
  EXPECT_THAT(Out.str(), HasSubstr("not valid: spread\\r\\x1b[2Kfine\n"));
  std::ifstream file(svg);
  const std::string picture((std::istreambuf_iterator<char>(file)), {});
  EXPECT_THAT(picture, HasSubstr(shownPath));
  for (const std::string& text : {Out.str(), picture}) {
    for (const char control : {'\x1b', '\x07', '\r'})
      EXPECT_EQ(text.find(control), std::string::npos) << int(control);
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  }
  // The JSON keeps the text as it is, escaped the JSON way.
  EXPECT_EQ(Run({base, path, "--json"}), 0);
  EXPECT_EQ(json::parse(Out.str())["results"][1]["path"], path);
  // And so does a line about a bad file.
  const std::string bad = Write("bad\x1b[2J.json", std::string());
  EXPECT_EQ(Run({base, bad}), 1);
  EXPECT_EQ(Err.str(), "kolmira-bench compare: " + Directory +
                           "/bad\\x1b[2J.json: not JSON (the file is empty)\n");
}

}  // namespace
