// kolmira-page: the results history's page for synthetic histories. Prints
// the page's size (and the time to make it) for a number of series, and
// writes the page, so it can be looked at or photographed (docs/).
//
// Each machine key's series have run-to-run noise of 2 %, a step of -6 %
// in the score at 55 % of the history (the phases take 6 % longer), every
// 13th series invalid, a new label every quarter of the history and a
// kernel update at 30 %.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "app/history/page/HistoryPage.h"

namespace {

struct Options {
  std::size_t machines = 3;
  std::size_t series = 40;
  std::uint64_t seed = 20261219;
  std::string out;
};

const std::vector<std::string> kPhaseNames{"preparation", "ellipses", "rectangles", "lines",
                                           "tour"};
// Base medians in ms, paired by index with kPhaseNames, so both lists must keep the same order.
// They add up to 1010, the divisor in the score below.
constexpr double kPhaseMs[] = {60, 310, 280, 240, 120};

// The first draw moves the median, the second widens the interval, which reaches at least 0.8 % of
// the level to either side. At level 100 a second draw of 0.02 gives a half-width of 0.8 * 1.4 =
// 1.12.
History::TPageValue Value(std::mt19937_64& random, double level) {
  std::normal_distribution<double> noise(0, 0.02);
  const double median = level * (1 + noise(random));
  const double half = level * 0.008 * (1 + std::abs(noise(random)) * 20);
  return {median, median - half, median + half};
}

History::TPageMachine Machine(std::size_t number, const Options& options, std::mt19937_64& random) {
  History::TPageMachine machine;
  machine.Key = "m" + std::to_string(4096 + 977 * number).substr(0, 4) + "c3e";
  machine.Environment = {{"cpu", "Example CPU " + std::to_string(number + 1) + " @ 3.0GHz, 8"},
                         {"x server", "The X.Org Foundation 12101007"},
                         {"screen", "1920x1080x24"},
                         {"window manager", number % 2 ? "openbox" : "(none)"},
                         {"font", "Ume P Gothic"},
                         {"ppi", "96"}};
  const std::size_t n = options.series;
  const std::size_t step = n * 55 / 100;
  const std::size_t kernel = n * 30 / 100;
  const char* labels[] = {"mesa 23.3", "mesa 24.0", "mesa 24.1 <rc>", "mesa 24.2"};
  for (std::size_t i = 0; i < n; ++i) {
    History::TPageSeries s;
    char id[64];
    std::snprintf(id, sizeof id, "%08zx-4a1b-4c2d-8e3f-%012zx", number * 100000 + i, i * 7919);
    // The store's ids of machine keys written in turn: interleaved.
    s.Id = std::int64_t(i * options.machines + number + 1);
    s.Uuid = id;
    char time[32];
    std::snprintf(time, sizeof time, "2026-%02zu-%02zuT%02zu:%02zu:00Z", 1 + i / 84 % 12,
                  1 + i / 3 % 28, 8 + i % 3 * 4, i * 7 % 60);
    s.Time = time;
    s.Label = labels[i * 4 / std::max<std::size_t>(n, 1)];
    s.Valid = i % 13 != 12;
    if (!s.Valid) s.Reasons = {"the window was covered at the start"};
    s.Runs = 10;
    const double factor = i >= step ? 1.06 : 1.0;
    s.Score = Value(random, 91700000 / (1010 * factor));
    s.MedianScore = std::int64_t(std::lround(s.Score.Median / 10) * 10);
    for (double ms : kPhaseMs) s.Phases.push_back(Value(random, ms * factor));
    machine.Series.push_back(s);
  }
  if (kernel > 0 && kernel < n)
    machine.Changes.push_back({kernel, {{"kernel", "6.1.0-27-amd64", "6.1.0-28-amd64"}}});
  return machine;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"The results history's page for synthetic histories: its size, and the page"};
  app.add_option("--machines", options.machines, "machine keys")->capture_default_str();
  app.add_option("--series", options.series, "series per machine key")->capture_default_str();
  app.add_option("--seed", options.seed, "seed of the noise")->capture_default_str();
  app.add_option("--out", options.out, "write the page to this file");
  CLI11_PARSE(app, argc, argv);

  // One generator serves all machines in turn, so another series count also changes the noise of
  // every machine after the first.
  std::mt19937_64 random(options.seed);
  History::TPageInput input;
  input.Generated = "2026-12-19T04:30:00Z";
  input.PhaseNames = kPhaseNames;
  for (std::size_t m = 0; m < options.machines; ++m)
    input.Machines.push_back(Machine(m, options, random));

  // Only the rendering is timed; making the input comes before and writing the file after.
  const auto start = std::chrono::steady_clock::now();
  const std::string page = History::HistoryPageHtml(input);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%zu machine keys x %zu series, %zu phases: %zu bytes (%.1f kB per series), %.1f ms\n",
      options.machines, options.series, kPhaseNames.size(), page.size(),
      page.size() / 1000.0 / double(std::max<std::size_t>(1, options.machines * options.series)),
      ms);
  if (!options.out.empty()) History::WriteHistoryPage(options.out, input);
  return 0;
}
