// kolmira-store-append: what appending one series of 100 runs costs in
// each store, as the runner appends it (the store opened, the series
// appended in one transaction, the store closed): an SQLite file in a
// temporary directory, and the PostgreSQL database TARGET names (its
// tables made by `history migrate` first; perf/store-append.sh runs it on a
// private server). Prints the median, the 10th and 90th percentiles and the
// worst of N appends, of the append alone, and of N more appends to one
// store kept open.
//
//   kolmira-store-append --target postgresql://... [--count N] [--runs N]
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/history/store/OpenStore.h"
#include "app/result/SeriesJson.h"
#include "synthetic/SyntheticEnvironment.h"
#include "synthetic/SyntheticSeries.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// A series of `runs` runs near 40 ms, the `index`-th minute of a day.
nlohmann::json Series(std::size_t runs, int index, std::mt19937_64& random) {
  Model::TSeries series = Perf::SyntheticSeries();
  std::normal_distribution<double> noise(40000, 800);
  for (std::size_t i = 0; i < runs; ++i) {
    series.Runs.push_back(Perf::SyntheticRun(static_cast<std::int64_t>(noise(random))));
  }
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-19T%02d:%02d:00Z", index / 60 % 24, index % 60);
  series.Environment = Perf::SyntheticEnvironment("AMD EPYC", 16, time);
  return Perf::SyntheticJson(series);
}

void Print(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&ms](double q) {
    return ms[static_cast<std::size_t>(q * double(ms.size() - 1))];
  };
  std::printf("  %-22s median %7.2f ms   p10 %7.2f   p90 %7.2f   worst %7.2f\n", what, at(0.5),
              at(0.1), at(0.9), ms.back());
}

void Measure(const char* name, const std::string& target, std::size_t count, std::size_t runs) {
  std::mt19937_64 random(42);
  std::vector<double> whole;
  std::vector<double> append;
  for (std::size_t i = 0; i < count; ++i) {
    const nlohmann::json series = Series(runs, static_cast<int>(i), random);
    const auto start = Clock::now();
    const auto store = History::OpenStore(target, History::TAccess::Append);
    const auto opened = Clock::now();
    store->Append({.Result = series});
    const auto appended = Clock::now();
    whole.push_back(Ms(start, appended));
    append.push_back(Ms(opened, appended));
  }
  // The same again on one store kept open, as a push of many series is.
  std::vector<double> kept;
  const auto store = History::OpenStore(target, History::TAccess::Append);
  for (std::size_t i = 0; i < count; ++i) {
    const nlohmann::json series = Series(runs, static_cast<int>(count + i), random);
    const auto start = Clock::now();
    store->Append({.Result = series});
    kept.push_back(Ms(start, Clock::now()));
  }
  std::printf("%s: %zu series of %zu runs\n", name, count, runs);
  Print("open + append", whole);
  Print("append alone", append);
  Print("append, kept open", kept);
}

}  // namespace

int main(int argc, char** argv) {
  std::string target;
  std::size_t count = 200;
  std::size_t runs = 100;
  CLI::App cli("Times appending a series to an SQLite store and to a PostgreSQL store.");
  cli.add_option("--target", target, "the PostgreSQL store (its tables made)")->required();
  cli.add_option("--count", count, "series appended to each store (default 200)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{100000}));
  cli.add_option("--runs", runs, "runs per series (default 100)");
  CLI11_PARSE(cli, argc, argv);
  std::string dir = (std::filesystem::temp_directory_path() / "kolmira-append-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("kolmira-store-append: mkdtemp");
    return 1;
  }
  try {
    Measure("SQLite (a file, each commit flushed)", dir + "/history.db", count, runs);
    Measure(("PostgreSQL (" + History::StoreName(target) + ")").c_str(), target, count, runs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kolmira-store-append: %s\n", error.what());
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
