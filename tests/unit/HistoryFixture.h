// Results and stores for the history's tests: a runner's report with every
// field set, as the JSON object --json prints, a private directory, and the
// history command run as kolmira-bench runs it, its streams kept.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/history/HistoryCommand.h"
#include "app/history/store/StoreColumns.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"
#include "bench/Score.h"

namespace HistoryTest {

// Three runs (the second not valid), the environment, the precision and the
// noise: everything the runner reports.
inline Model::TSeries FullReport(const std::string& time = "2026-12-18T17:40:00Z") {
  Model::TSeries report;
  report.Version = "1.0.0";
  report.Display = ":5";
  report.WarmupRuns = 2;
  report.ValidityChecked = true;
  std::int64_t phase = 100;
  for (const auto& [ticks, us] : {std::pair{37U, 37000}, {41U, 41400}, {40U, 40100}}) {
    Model::TRunRecord run;
    run.ElapsedTicks = ticks;
    run.ElapsedUs = us;
    run.Score = Bench::ScoreFor(ticks);
    for (auto& p : run.Phases) p.Us = phase++;
    report.Runs.push_back(run);
  }
  report.Runs[1].InvalidReasons = {"1 X protocol error occurred"};
  report.InvalidReasons = {"X protocol errors occurred in run 2 (1 in all)"};
  report.Environment = Model::TEnvironment{.ServerVendor = "The X.Org Foundation",
                                           .ServerRelease = 12101007,
                                           .ScreenWidth = 1280,
                                           .ScreenHeight = 1024,
                                           .Depth = 24,
                                           .WindowManager = "Openbox",
                                           .Compositing = false,
                                           .PixelsPerInch = 96,
                                           .FontFamily = "Ume P Gothic",
                                           .FontFile = "/usr/share/fonts/ume.ttf",
                                           .CpuModel = "AMD EPYC",
                                           .CpuCount = 16,
                                           .MemoryMib = 32000,
                                           .Kernel = "Linux 6.1.0 x86_64",
                                           .TimeUtc = time};
  Model::TPrecision& precision = report.Precision.emplace();
  precision.GoalPercent = 2;
  precision.MaxSeconds = 60;
  precision.WarmupAutomatic = true;
  precision.Runs = 3;
  precision.Seconds = 1.5;
  precision.Stop = Model::TStop::Time;
  precision.MedianUs = 40100;
  precision.IntervalUs = Model::TInterval{37000, 41400};
  precision.ReachedPercent = 7.7;
  Model::TNoise& noise = report.Noise.emplace();
  noise.LoadBefore = Model::TLoadAverage{1.5, 1, 0.5};
  noise.LoadAfter = Model::TLoadAverage{2, 1, 0.5};
  noise.Governor = "performance";
  noise.Boost = "off";
  noise.CpuCount = 16;
  noise.OthersPercent = 12.5;
  noise.ServerPid = 4242;
  noise.VariationPercent = 4.5;
  noise.TrendPercent = -1.25;
  noise.Warning = "noise limits the precision (...)";
  return report;
}

// A run of `us` microseconds as the runner would record it: the tick's
// whole milliseconds, the score they give, and six equal phases.
inline Model::TRunRecord RunOf(std::int64_t us) {
  Model::TRunRecord run;
  run.ElapsedUs = us;
  run.ElapsedTicks = static_cast<std::uint32_t>(us / 1000);
  run.Score = Bench::ScoreFor(run.ElapsedTicks);
  for (auto& phase : run.Phases) phase.Us = us / 6;
  return run;
}

// FullReport at `time` with `runs` valid runs near `us` microseconds each
// (2 % noise from `seed`), on the machine of `cpu`, without a precision.
inline Model::TSeries NoisyReport(const std::string& time, double us, std::uint32_t seed,
                                  std::size_t runs, const std::string& cpu) {
  Model::TSeries report = FullReport(time);
  report.Precision.reset();
  report.InvalidReasons.clear();
  report.Environment->CpuModel = cpu;
  std::mt19937 generator(seed);
  std::normal_distribution<double> noise(1.0, 0.02);
  report.Runs.clear();
  for (std::size_t i = 0; i < runs; ++i) {
    report.Runs.push_back(RunOf(static_cast<std::int64_t>(us * noise(generator))));
  }
  return report;
}

inline nlohmann::json ResultOf(const Model::TSeries& report) {
  std::ostringstream out;
  Model::PrintJson(out, report);
  return nlohmann::json::parse(out.str());
}

inline nlohmann::json FullResult(const std::string& time = "2026-12-18T17:40:00Z") {
  return ResultOf(FullReport(time));
}

// A private directory, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolmira-history-XXXXXX");
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    Path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] std::string File(const std::string& name) const { return Path_ + "/" + name; }

 private:
  std::string Path_;
};

// What a command printed and its exit status.
struct Output {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// `kolmira-bench history [--history STORE] ARGUMENTS...` (no --history
// when `store` is empty; before the arguments, which may end in the new
// side of a compare), a series shown as the runner's text report.
inline Output RunHistory(std::vector<std::string> arguments, const std::string& store) {
  if (!store.empty()) arguments.insert(arguments.begin(), {"--history", store});
  arguments.insert(arguments.begin(), "history");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int status = History::Run(static_cast<int>(argv.size()), argv.data(), out, err,
                                  [](std::ostream& text, const nlohmann::json& result) {
                                    Model::PrintText(text, result.get<Model::TSeries>());
                                  });
  return {status, out.str(), err.str()};
}

// Writes `result` as a result file in `dir`; returns its path.
inline std::string WriteResult(const TempDir& dir, const std::string& name,
                               const nlohmann::json& result) {
  const std::string path = dir.File(name);
  std::ofstream(path) << result.dump(2);
  return path;
}

// A table's columns as the stores name them, "name type, ..." in their
// order, each type as `typeOf` names its kind: what a made schema holds.
template <std::size_t N, typename TTypeOf>
std::string ColumnsOf(const std::array<History::TColumn, N>& table, const TTypeOf& typeOf) {
  std::string columns;
  for (const History::TColumn& column : table) {
    columns += (columns.empty() ? "" : ", ") + std::string(column.Name) + " " + typeOf(column.Kind);
  }
  return columns;
}

}  // namespace HistoryTest
