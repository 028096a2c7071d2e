// kolmira-steps: how well the results history's step fit finds a step in
// synthetic histories, how many it finds in pure noise, and what it costs.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "Trials.h"

namespace {

struct Options {
  int trials = 1000;
  std::size_t series = 60;
  std::uint64_t seed = 20261218;
};

constexpr std::size_t kSlack = 3;
constexpr std::size_t kNoiseHistory = 200;

void PrintDetection(const Options& options) {
  const std::size_t first = options.series / 4;
  const std::size_t last = options.series - first;
  std::printf(
      "Detection: %d histories of %zu series each, the step at a uniform position in %zu..%zu;\n"
      "found = a step of the right sign within %zu series of it. Then the step %zu and 5 series\n"
      "before the newest one. False steps: %d histories of %zu series of pure noise.\n\n",
      options.trials, options.series, first, last, kSlack, options.series / 6, options.trials,
      kNoiseHistory);
  std::printf(
      "| noise | step | found | other steps per history | found, %zu before the end |"
      " found, 5 before the end | false steps per %zu series |\n",
      options.series / 6, kNoiseHistory);
  std::printf("| ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  struct Row {
    double noise;
    double step;
  };
  for (const Row row : {Row{0.01, 0.05}, Row{0.02, 0.05}, Row{0.02, -0.05}, Row{0.03, 0.05}}) {
    const std::uint64_t seed = options.seed;
    const Steps::Detection middle = Steps::Detect(seed, options.trials, options.series, first, last,
                                                  row.noise, row.step, kSlack);
    const std::size_t late = options.series - options.series / 6;
    const Steps::Detection soon = Steps::Detect(seed + 1, options.trials, options.series, late,
                                                late, row.noise, row.step, kSlack);
    const Steps::Detection newest =
        Steps::Detect(seed + 2, options.trials, options.series, options.series - 5,
                      options.series - 5, row.noise, row.step, kSlack);
    const double falseSteps = Steps::FalseSteps(seed + 3, options.trials, kNoiseHistory, row.noise);
    std::printf("| %.0f %% | %+.0f %% | %.1f %% | %.3f | %.1f %% | %.1f %% | %.3f |\n",
                row.noise * 100, row.step * 100, middle.FoundShare * 100, middle.OtherStepsPerTrial,
                soon.FoundShare * 100, newest.FoundShare * 100, falseSteps);
  }
}

void PrintTimes(const Options& options) {
  std::printf("\nTime of one fit of 10,000 series (2 %% noise; median of 9):\n\n");
  std::printf("| level | wall time | CPU time | steps found |\n| --- | ---: | ---: | ---: |\n");
  struct Row {
    const char* name;
    std::size_t every;
  };
  for (const Row row : {Row{"constant", 0}, Row{"5 % apart every 500 series", 500},
                        Row{"5 % apart every 50 series", 50}}) {
    const Steps::Timing timing = Steps::MillisecondsFor(options.seed, 10000, row.every, 9);
    std::printf("| %s | %.1f ms | %.1f ms | %zu |\n", row.name, timing.Milliseconds,
                timing.CpuMilliseconds, timing.Steps);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"The results history's step fit on synthetic series."};
  app.add_option("--trials", options.trials, "histories per figure")->check(CLI::Range(1, 1000000));
  app.add_option("--series", options.series, "series per history in the detection trials")
      ->check(CLI::Range(12, 100000));
  app.add_option("--seed", options.seed, "seed of the noise");
  CLI11_PARSE(app, argc, argv);
  std::printf(
      "Step fit on synthetic histories: level 1000, independent normal noise relative\n"
      "to the level (each series' median scatters that much), seed %llu.\n\n",
      static_cast<unsigned long long>(options.seed));
  PrintDetection(options);
  PrintTimes(options);
  return 0;
}
