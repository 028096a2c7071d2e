// kolmira-bench's own writes to standard output that the disk will not
// take (/dev/full): help, version and compare's report each end with one
// line on standard error and exit 1, never a silent 0. No display needed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Spawn.h"

namespace {

// A result as the runner writes it, reduced to what compare reads.
void WriteResult(const std::string& path) {
  nlohmann::json runs = nlohmann::json::array();
  for (int i = 0; i < 3; ++i) {
    runs.push_back({{"elapsed_us", 60000 + i},
                    {"phases_us",
                     {{"preparation", 30},
                      {"ellipses", 8000},
                      {"rectangles", 12000},
                      {"lines", 14000},
                      {"tour", 25000}}}});
  }
  std::ofstream(path) << nlohmann::json{{"program", "kolmira-bench"}, {"runs", runs}}.dump();
}

TEST(WriteError, AFullStandardOutputIsOneLineAndExitOne) {
  const std::string directory = testx::MakeTempDir("write-error");
  const std::string result = directory + "/a.json";
  WriteResult(result);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--help"}, "kolmira-bench: cannot write the help to standard output"},
      {{"--version"}, "kolmira-bench: cannot write the version to standard output"},
      {{"compare", "--help"}, "kolmira-bench compare: cannot write the help to standard output"},
      {{"system", "--help"}, "kolmira-bench system: cannot write the help to standard output"},
      {{"compare", result, result},
       "kolmira-bench compare: cannot write the report to standard output"},
      {{"compare", result, result, "--json"},
       "kolmira-bench compare: cannot write the report to standard output"},
  };
  for (const auto& [arguments, line] : cases) {
    std::vector<std::string> argv{KOLMIRA_BENCH_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string err = directory + "/err.txt";
    const pid_t pid = testx::Spawn({.argv = argv,
                                    .environment = {},
                                    .stdoutPath = "/dev/full",
                                    .stderrPath = err,
                                    .inheritFd = -1});
    EXPECT_EQ(testx::WaitForExit(pid, std::chrono::seconds(30)), 1) << line;
    EXPECT_EQ(testx::ReadFile(err), line + ": No space left on device\n");
  }
  testx::RemoveTempDir(directory);
}

}  // namespace
