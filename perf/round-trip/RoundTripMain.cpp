// kolmira-round-trip: `history export` and `history import` at the size
// users reach (3,000 series of 100 runs, an export of some 300 MB): a
// store is made, exported, the export imported into an empty store and
// that store exported again; each command runs as kolmira-bench from
// outside with its time and peak memory (ru_maxrss from wait4), and the
// two exports must be the same bytes.
//
//   kolmira-round-trip [--dir DIR] [--series N] [--runs N]
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/history/store/sqlite/SqliteStore.h"
#include "common/Command.h"
#include "synthetic/SyntheticEnvironment.h"
#include "synthetic/SyntheticSeries.h"

namespace {

using Clock = std::chrono::steady_clock;

// Series `i` of the store: `runs` runs near 40 ms on one of four machines,
// an hour apart; every third labelled, every other one measured here (its
// command line), the rest as if imported.
History::TNewSeries SeriesNumber(std::size_t i, std::size_t runs, std::mt19937_64& random) {
  Model::TSeries series = Perf::SyntheticSeries();
  std::normal_distribution<double> noise(40000, 800);
  for (std::size_t r = 0; r < runs; ++r) {
    series.Runs.push_back(Perf::SyntheticRun(static_cast<std::int64_t>(noise(random))));
  }
  char time[64];
  std::snprintf(time, sizeof time, "2026-%02zu-%02zuT%02zu:00:00Z", 1 + i / (24 * 28) % 12,
                1 + i / 24 % 28, i % 24);
  series.Environment = Perf::SyntheticEnvironment("CPU model " + std::to_string(i % 4), 8, time);
  History::TNewSeries stored{.Result = Perf::SyntheticJson(series)};
  if (i % 3 == 0) stored.Label = "driver " + std::to_string(i / 300);
  if (i % 2 == 0) stored.CommandLine = {"kolmira-bench", "--runs", std::to_string(runs)};
  return stored;
}

// Whether the two files hold the same bytes, read a block at a time.
bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::vector<char> x(1 << 20);
  std::vector<char> y(1 << 20);
  while (left && right) {
    left.read(x.data(), std::streamsize(x.size()));
    right.read(y.data(), std::streamsize(y.size()));
    if (left.gcount() != right.gcount() ||
        !std::equal(x.begin(), x.begin() + left.gcount(), y.begin()))
      return false;
  }
  return left.eof() && right.eof();
}

void Print(const char* what, const Perf::TOutside& outside) {
  std::printf("%-34s %9.1f s  peak %7.1f MB  exit %d\n", what, outside.Seconds,
              double(outside.PeakKiB) / 1024, outside.Status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp/kolmira-round-trip";
  std::size_t seriesCount = 3000;
  std::size_t runs = 100;
  CLI::App cli("Times history export, and import of the export, at 3,000 series.");
  cli.add_option("--dir", dir, "where the stores and the exports go (made again)");
  cli.add_option("--series", seriesCount, "series in the store (default 3,000)");
  cli.add_option("--runs", runs, "runs per series (default 100)");
  CLI11_PARSE(cli, argc, argv);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string bench = KOLMIRA_BENCH_EXE;
  const std::string first = dir + "/first.db";
  const std::string second = dir + "/second.db";

  // Made in a child, so that this process stays small and the commands,
  // forked from it, start small too (ru_maxrss counts what a child had
  // before its exec).
  const auto building = Clock::now();
  std::fflush(stdout);
  const pid_t builder = fork();
  if (builder == 0) {
    std::mt19937_64 random(42);
    History::TSqliteStore store(first, History::TAccess::Append);
    for (std::size_t i = 0; i < seriesCount; ++i) store.Append(SeriesNumber(i, runs, random));
    _exit(0);
  }
  int built = 0;
  if (waitpid(builder, &built, 0) != builder || !WIFEXITED(built) || WEXITSTATUS(built) != 0) {
    std::fprintf(stderr, "kolmira-round-trip: making the store failed\n");
    return 1;
  }
  std::printf("store: %zu series of %zu runs made in %.1f s\n", seriesCount, runs,
              std::chrono::duration<double>(Clock::now() - building).count());

  const std::string exported = dir + "/first.json";
  const std::string again = dir + "/second.json";
  Print("history export",
        Perf::RunCommand({bench, "history", "export", "--history", first}, exported));
  std::printf("  export: %.1f MB\n", double(std::filesystem::file_size(exported)) / 1e6);
  Print("history import (an empty store)",
        Perf::RunCommand({bench, "history", "import", exported, "--history", second}));
  Print("history export of that store",
        Perf::RunCommand({bench, "history", "export", "--history", second}, again));
  const bool same = SameBytes(exported, again);
  std::printf("the two exports: %s\n", same ? "the same bytes" : "DIFFER");
  return same ? 0 : 1;
}
