// kolmira-history-scale: the history store at 1,000,000 runs (10,000
// series of 100 runs, on 10 machine keys taking turns) and what its
// commands cost there: appending a series of 100 runs (in this process, as
// the runner appends), then each command run as kolmira-bench from outside
// with its time and peak memory (ru_maxrss from wait4): `history` (the
// newest 50), `history check`, `history report --html`, and `history
// compare` of two series of 100,000 runs beside `compare` of the same
// files.
//
//   kolmira-history-scale [--dir DIR] [--series N] [--runs N] [--keep]
//
// --keep measures again on the store an earlier run left in DIR (building
// it takes minutes); each run appends one series to it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/SeriesJson.h"
#include "common/Command.h"
#include "synthetic/SyntheticEnvironment.h"
#include "synthetic/SyntheticSeries.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A valid series of `runs` runs near 40 ms (2 % noise) on machine `machine`,
// `minute` minutes into 2026 (months of 28 days, under 12 of them).
nlohmann::json Series(std::size_t runs, int machine, long minute, std::mt19937_64& random) {
  Model::TSeries series = Perf::SyntheticSeries();
  std::normal_distribution<double> noise(40000, 800);
  for (std::size_t i = 0; i < runs; ++i) {
    series.Runs.push_back(Perf::SyntheticRun(static_cast<std::int64_t>(noise(random))));
  }
  char time[96];
  std::snprintf(time, sizeof time, "2026-%02ld-%02ldT%02ld:%02ld:00Z", 1 + minute / (28 * 1440),
                1 + minute / 1440 % 28, minute / 60 % 24, minute % 60);
  series.Environment =
      Perf::SyntheticEnvironment("CPU model " + std::to_string(machine), 8, std::string(time));
  return Perf::SyntheticJson(series);
}

using Perf::RunCommand;
using Perf::TOutside;

void Print(const char* what, const TOutside& outside, const char* goal) {
  std::printf("%-44s %9.1f ms  peak %6.1f MB  exit %d  (goal %s)\n", what, outside.Seconds * 1000,
              double(outside.PeakKiB) / 1024, outside.Status, goal);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp/kolmira-history-scale";
  std::size_t seriesCount = 10000;
  std::size_t runs = 100;
  CLI::App cli("Times the history commands on a store of a million runs.");
  cli.add_option("--dir", dir, "where the store and the files go (made again)");
  cli.add_option("--series", seriesCount, "series in the store (default 10,000)");
  cli.add_option("--runs", runs, "runs per series (default 100)");
  bool keep = false;
  cli.add_flag("--keep", keep, "measure on the store an earlier run left in --dir");
  CLI11_PARSE(cli, argc, argv);
  const std::string db = dir + "/history.db";
  const std::string bench = KOLMIRA_BENCH_EXE;
  std::mt19937_64 random(42);
  keep = keep && std::filesystem::exists(db) && std::filesystem::exists(dir + "/big1.json");
  if (!keep) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }

  // Built in a child, so that this process stays small and the commands'
  // children, forked from it, start small too (ru_maxrss counts what a
  // child had before its exec).
  const auto building = Clock::now();
  std::fflush(stdout);
  const pid_t builder = keep ? 0 : fork();
  if (keep) {
    std::printf("store: kept from an earlier run in %s\n", dir.c_str());
  } else if (builder == 0) {
    History::TSqliteStore store(db, History::TAccess::Append);
    // The two large series first, in 2025, so the newest series is one of
    // the many and check looks at an ordinary history.
    for (int i = 0; i < 2; ++i) {
      nlohmann::json big = Series(100000, 99, i, random);
      big["environment"]["time_utc"] = "2025-01-01T00:0" + std::to_string(i) + ":00Z";
      std::ofstream(dir + "/big" + std::to_string(i) + ".json") << big.dump();
      store.Append({big, "big" + std::to_string(i)});
    }
    for (std::size_t i = 0; i < seriesCount; ++i)
      store.Append({Series(runs, int(i % 10), long(i) * 30, random)});
    _exit(0);
  }
  int built = 0;
  if (!keep) {
    if (waitpid(builder, &built, 0) != builder || !WIFEXITED(built) || WEXITSTATUS(built) != 0) {
      std::fprintf(stderr, "kolmira-history-scale: building the store failed\n");
      return 1;
    }
    std::printf("store: %zu series of %zu runs (and 2 of 100,000) built in %.1f s\n", seriesCount,
                runs, Seconds(building));
  }

  {
    // Runs of its own each time, so that a kept store takes it as a new
    // series rather than one stored already.
    std::mt19937_64 own(std::random_device{}());
    const nlohmann::json next = Series(100, 0, long(seriesCount) * 30, own);
    const auto start = Clock::now();
    History::TSqliteStore store(db, History::TAccess::Append);
    store.Append({next});
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Print("append a series of 100 runs (open + append)", {Seconds(start), usage.ru_maxrss, 0},
          "< 50 ms");
  }
  Print("history (the newest 50)", RunCommand({bench, "history", "--history", db, "--limit", "50"}),
        "< 100 ms");
  Print("history check", RunCommand({bench, "history", "check", "latest", "--history", db}),
        "< 200 ms");
  Print("history report --html",
        RunCommand({bench, "history", "report", "--history", db, "--html", dir + "/page.html"}),
        "< 3 s");
  std::printf("  page: %.1f MB\n", double(std::filesystem::file_size(dir + "/page.html")) / 1e6);
  Print("history compare big0 big1 (100,000 runs each)",
        RunCommand({bench, "history", "compare", "big0", "big1", "--history", db}), "as compare");
  Print("compare of the same files",
        RunCommand({bench, "compare", dir + "/big0.json", dir + "/big1.json"}), "-");
  // Into a store of its own each time, so that the series is stored, not
  // found stored already.
  const std::string imported = dir + "/import.db";
  for (const char* ending : {"", "-wal", "-shm"}) std::filesystem::remove(imported + ending);
  Print("history import big0.json (a new store)",
        RunCommand({bench, "history", "import", dir + "/big0.json", "--history", imported}), "-");
  return 0;
}
