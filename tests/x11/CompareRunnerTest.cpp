// `kolmira-bench compare` on what kolmira-bench really writes: two results
// taken on a private server read back without complaint, so the reader and
// the runner's JSON cannot drift apart unnoticed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness/Program.h"
#include "harness/XServer.h"

namespace {

constexpr auto kRunnerWait = std::chrono::seconds(120);

TEST(CompareRunnerTest, ComparesTwoRealResults) {
  testx::XServer server(false);
  char pattern[] = "/tmp/kolmira-compare-x11-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  std::vector<std::string> files;
  for (const char* name : {"/a.json", "/b.json"}) {
    testx::Program runner({.display = server.Display(),
                           .arguments = {"--json", "--runs", "3", "--warmup", "0"},
                           .executable = KOLMIRA_BENCH_EXE});
    ASSERT_EQ(runner.WaitExit(kRunnerWait), 0) << runner.Stderr();
    files.push_back(directory + name);
    std::ofstream(files.back()) << runner.Stdout();
  }
  // Three runs against three never reach p < 0.05, so the gate stays open.
  testx::Program compare(
      {.arguments = {"compare", files[0], files[1]}, .executable = KOLMIRA_BENCH_EXE});
  EXPECT_EQ(compare.WaitExit(), 0) << compare.Stderr();
  EXPECT_EQ(compare.Stderr(), "");
  for (const char* row : {"\n   preparation ", "\n   tour ", "\n   total "})
    EXPECT_NE(compare.Stdout().find(row), std::string::npos) << compare.Stdout();
  std::filesystem::remove_all(directory);
}

}  // namespace
