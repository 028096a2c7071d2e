// What the tests of `kolmira-bench compare` share: result documents as the
// runner writes them, and the command run on files in a private directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/compare/CompareMain.h"

namespace testx {

using nlohmann::json;

// A result as kolmira-bench --json writes it: one run per total time (ms),
// the tour taking what the drawing phases leave.
inline json Result(const std::vector<double>& totalMs) {
  json runs = json::array();
  for (std::size_t i = 0; i < totalMs.size(); ++i) {
    // Taken once so that elapsed_us and the tour below agree. The four drawing phases add up to
    // 34030 + 3i, so the phases sum to exactly this value: 61 ms as the second run gives 61000,
    // and a tour of 26967. Totals under about 34.03 ms would make the tour negative.
    const auto us = std::int64_t(totalMs[i] * 1000);
    runs.push_back({{"run", i + 1},
                    {"score", std::int64_t(91700000 / totalMs[i])},
                    {"elapsed_ticks_ms", std::int64_t(totalMs[i])},
                    {"elapsed_us", us},
                    {"phases_us",
                     {{"preparation", 30 + i},
                      {"ellipses", 8000 + i},
                      {"rectangles", 12000 - i},
                      {"lines", 14000 + 2 * i},
                      {"tour", us - 34030 - 3 * std::int64_t(i)}}}});
  }
  return {{"program", "kolmira-bench"}, {"display", ":1"}, {"warmup_runs", 1}, {"runs", runs}};
}

// Works on its own copy of the result, so the caller's stays as it was. The window manager may be
// a string or null.
inline json WithEnvironment(json result, const json& windowManager) {
  result["version"] = "1.0.0";
  result["environment"] = {
      {"x_server", {{"vendor", "The X.Org Foundation"}, {"release", 12101007}}},
      {"screen", {{"width", 1280}, {"height", 1024}, {"depth", 24}}},
      {"window_manager", windowManager},
      {"pixels_per_inch", 96},
      {"font", {{"family", "IPAGothic"}, {"file", "/f/ipag.ttf"}}},
      {"cpu", {{"model", "Example CPU"}, {"count", 16}}},
      {"kernel", "Linux 6.1.0 x86_64"},
      {"time_utc", "2026-12-18T17:40:00Z"}};
  return result;
}

class CompareCommand : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/kolmira-compare-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Directory = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(Directory); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Directory + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Pass raw text as a std::string: a bare literal converts equally well to json, and the call
  // would be ambiguous.
  std::string Write(const std::string& name, const json& result) {
    return Write(name, result.dump(2));
  }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "compare");
    std::vector<const char*> argv;
    // These pointers borrow from args, which must not change from here on; hence the command name
    // goes in first.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // Drops the text of an earlier Run, so a test sees only the latest call's output.
    Out.str("");
    Err.str("");
    return Runner::Compare::Run(int(argv.size()), argv.data(), Out, Err);
  }

  std::string Directory;
  std::ostringstream Out;
  std::ostringstream Err;
};

}  // namespace testx
