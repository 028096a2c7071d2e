// kolmira-steps: how well the results history's step fit finds a step in
// synthetic histories, how many it finds in pure noise, and what it costs.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "Trials.h"

namespace {

// The seed is only a base: each figure adds its own fixed offset, 0 to 6, so figures draw from
// separate sequences. The rows of a table reuse the same offsets and so see the same underlying
// draws, which makes their differences come from the row's own values.
struct Options {
  int trials = 1000;
  int chartTrials = 200;
  std::size_t series = 60;
  std::uint64_t seed = 20261218;
};

// A found step counts up to this many series either side of the true one: with the step at 30,
// anything from 27 to 33.
constexpr std::size_t kSlack = 3;
constexpr std::size_t kNoiseHistory = 200;
constexpr std::size_t kShortHistory = 20;

// Both are shares of the level: 0.05 is a rise of 5 %, -0.05 a drop.
struct Row {
  double noise;
  double step;
};

struct Figures {
  Steps::Detection middle;  // the step anywhere in the middle half
  Steps::Detection soon;    // `series / 6` before the newest series
  Steps::Detection newest;  // 5 before the newest series
  double falseSteps = 0;    // per kNoiseHistory series
  double falseShort = 0;    // per kShortHistory series
};

// Each call covers one table row with five independent experiments, three with a step and two
// without.
Figures Measure(const Options& options, const Row& row) {
  const std::uint64_t seed = options.seed;
  const std::size_t n = options.series;
  // Detect takes both ends as inclusive, so 60 series put the step anywhere in 15..45.
  const std::size_t first = n / 4;
  // With 60 series this is 50. Passing it as both ends of the range pins the step there.
  const std::size_t soon = n - n / 6;
  const Steps::Generator generate = Steps::Relative(row.noise);
  Figures figures;
  figures.middle =
      Steps::Detect(seed, options.trials, {n, first, n - first, row.step, kSlack}, generate);
  figures.soon =
      Steps::Detect(seed + 1, options.trials, {n, soon, soon, row.step, kSlack}, generate);
  // The subtraction is unsigned and relies on the minimum of 12 that main sets for --series, which
  // keeps the position at 7 or later.
  figures.newest =
      Steps::Detect(seed + 2, options.trials, {n, n - 5, n - 5, row.step, kSlack}, generate);
  // The pure-noise histories have fixed lengths, so --series does not change these two figures.
  figures.falseSteps = Steps::FalseSteps(seed + 3, options.trials, kNoiseHistory, generate);
  figures.falseShort = Steps::FalseSteps(seed + 4, options.trials, kShortHistory, generate);
  return figures;
}

void PrintDetection(const Options& options) {
  const std::size_t n = options.series;
  std::printf(
      "Found: %d histories of %zu series, the step at a uniform position in %zu..%zu; found means\n"
      "a step of the right sign within %zu series of it. Then the step %zu and 5 series before\n"
      "the newest one. Other steps: any more found in those histories. False steps: %d\n"
      "histories of %zu and of %zu series of pure noise.\n\n",
      options.trials, n, n / 4, n - n / 4, kSlack, n / 6, options.trials, kNoiseHistory,
      kShortHistory);
  std::printf(
      "| noise | step | found | other steps per history | found, %zu before the end | found, 5 "
      "before the end | false steps per %zu series | per %zu series |\n",
      n / 6, kNoiseHistory, kShortHistory);
  std::printf("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  // Stays true only if each row at 2 % noise passes, the rise and the drop alike. The verdict is
  // printed and does not reach the exit status.
  bool met = true;
  for (const Row row : {Row{0.01, 0.05}, Row{0.02, 0.05}, Row{0.02, -0.05}, Row{0.03, 0.05}}) {
    const Figures f = Measure(options, row);
    std::printf("| %.0f %% | %+.0f %% | %.1f %% | %.3f | %.1f %% | %.1f %% | %.3f | %.3f |\n",
                row.noise * 100, row.step * 100, f.middle.FoundShare * 100,
                f.middle.OtherStepsPerTrial, f.soon.FoundShare * 100, f.newest.FoundShare * 100,
                f.falseSteps, f.falseShort);
    // Exact comparison works here because the rows are built from the same literal.
    if (row.noise == 0.02) met = met && f.middle.FoundShare >= 0.95 && f.falseSteps <= 1;
  }
  std::printf(
      "\nGoal at 2 %% noise, a 5 %% step found in at least 95 %% and at most 1 false step"
      " per %zu series: %s.\n",
      kNoiseHistory, met ? "met" : "NOT MET");
}

// A chart of the history page: 3,000 series of the continuous score, or of
// a phase of about 15 us timed in whole microseconds, fitted as on main
// (no quantum) and with the measure's quantum.
constexpr std::size_t kChartSeries = 3000;
// At the 15.3 us level of the phases this is a step of about 1.22 us, little more than one count
// of the whole-microsecond clock.
constexpr double kChartStep = 0.08;
// The page's quantum of a phase (History::kPhaseQuantumMs, a layer this
// tool may not include): whole microseconds, in milliseconds.
constexpr double kPhaseQuantumMs = 0.001;

// A quantum of 0 marks a continuous measure. Otherwise it is in the unit of the points that the
// generator returns, milliseconds for the phases.
struct ChartRow {
  const char* name;
  Steps::Generator generate;
  double quantum;
};

// Prints one table line for a continuous measure and two for a quantised one.
void PrintChartRow(const Options& options, const ChartRow& row) {
  const std::size_t first = kChartSeries / 4;
  // Both passes use the same seeds, so they fit identical histories and differ by the quantum
  // alone. The pass without a quantum must come first, since a continuous row stops after it.
  for (const double quantum : {0.0, row.quantum}) {
    const Steps::Trial trial{kChartSeries, first,  kChartSeries - first,
                             kChartStep,   kSlack, quantum};
    const Steps::Detection found =
        Steps::Detect(options.seed + 5, options.chartTrials, trial, row.generate);
    // The quantum has to be passed here as well as in the trial, or the two columns would describe
    // different fits.
    const double falseSteps = Steps::FalseSteps(options.seed + 6, options.chartTrials, kChartSeries,
                                                row.generate, quantum);
    std::printf("| %s | %s | %.1f %% | %.0f | %.2f | %.2f |\n", row.name,
                quantum > 0 ? "with its quantum" : "as on main, no quantum", found.FoundShare * 100,
                found.MedianDistance, found.OtherStepsPerTrial, falseSteps);
    if (row.quantum == 0) break;  // a continuous value: the two fits are one
  }
}

void PrintCharts(const Options& options) {
  std::printf(
      "\nCharts of %zu series, %d histories per figure: a step of %+.0f %% at a uniform\n"
      "position in %zu..%zu (found: within %zu series, right sign; distance: to the nearest\n"
      "found step of the right sign, median), and false steps in histories without one.\n"
      "Phases: a level of 15.3 us, 1 %% between series, 10..100 runs a series counted in\n"
      "whole us, each series' point the median of its runs with the page's interval.\n\n",
      kChartSeries, options.chartTrials, kChartStep * 100, kChartSeries / 4,
      kChartSeries - kChartSeries / 4, kSlack);
  std::printf(
      "| measure | fit | found | distance | other steps per history | false steps per chart |\n"
      "| --- | --- | ---: | ---: | ---: | ---: |\n");
  // Builds a generator for one run noise and leaves the model's other values at their defaults.
  // The inner lambda copies the model, because the local one is gone by the time the generator is
  // called.
  auto phase = [](double runNoiseUs) {
    Steps::PhaseModel model;
    model.RunNoiseUs = runNoiseUs;
    return [model](Steps::Normal& normal, std::size_t count, std::size_t stepAt, double share) {
      return Steps::PhaseSeries(normal, count, model, stepAt, share);
    };
  };
  // The run noise goes from half a count of the clock to three counts. The less the runs scatter,
  // the more of them share the same whole microsecond and the coarser their medians become.
  for (const ChartRow& row : {ChartRow{"score, 2 % noise", Steps::Relative(0.02), 0},
                              ChartRow{"phase, run sigma 0.5 us", phase(0.5), kPhaseQuantumMs},
                              ChartRow{"phase, run sigma 1.5 us", phase(1.5), kPhaseQuantumMs},
                              ChartRow{"phase, run sigma 3 us", phase(3), kPhaseQuantumMs}})
    PrintChartRow(options, row);
}

// The histories here have a fixed size and a fixed number of repeats, so of the options only the
// seed has an effect.
void PrintTimes(const Options& options) {
  std::printf("\nTime of one fit of 10,000 series (2 %% noise; median of 9):\n\n");
  std::printf("| level | wall time | CPU time | steps found |\n| --- | ---: | ---: | ---: |\n");
  // Hides the Row of the detection table inside this function.
  struct Row {
    const char* name;
    std::size_t every;
  };
  // The true number of level changes is known, to compare with the steps found: 0 for the constant
  // level, 19 for 20 blocks of 500 and 199 for 200 blocks of 50.
  for (const Row row : {Row{"constant", 0}, Row{"5 % apart every 500 series", 500},
                        Row{"5 % apart every 50 series", 50}}) {
    // Nine repeats are an odd number, so the median is one of the measured times.
    const Steps::Timing timing = Steps::MillisecondsFor(options.seed, 10000, row.every, 9);
    std::printf("| %s | %.1f ms | %.1f ms | %zu |\n", row.name, timing.Milliseconds,
                timing.CpuMilliseconds, timing.Steps);
  }
}

}  // namespace

// Prints one Markdown report to standard output and returns 0 once all tables are out, even if the
// goal is not met.
int main(int argc, char** argv) {
  Options options;
  CLI::App app{"The results history's step fit on synthetic series."};
  // The lower bound of 1 matters: the figures are averages divided by the number of trials.
  app.add_option("--trials", options.trials, "histories per figure")->check(CLI::Range(1, 1000000));
  app.add_option("--chart-trials", options.chartTrials, "histories per figure of the charts")
      ->check(CLI::Range(1, 100000));
  // At the minimum of 12 the step positions are still inside the history: 3..9 for the middle, 10
  // and 7 for the two fixed ones.
  app.add_option("--series", options.series, "series per history in the detection trials")
      ->check(CLI::Range(12, 100000));
  app.add_option("--seed", options.seed, "seed of the noise");
  CLI11_PARSE(app, argc, argv);
  // The cast matches %llu on platforms where std::uint64_t is unsigned long.
  std::printf(
      "Step fit on synthetic histories: level 1000, independent normal noise relative\n"
      "to the level (each series' median scatters that much), seed %llu.\n\n",
      static_cast<unsigned long long>(options.seed));
  PrintDetection(options);
  PrintCharts(options);
  PrintTimes(options);
  return 0;
}
