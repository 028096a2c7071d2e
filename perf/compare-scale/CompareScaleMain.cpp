// kolmira-compare-scale: what `kolmira-bench compare` costs at the runner's
// own limits. For 1,000, 10,000 and 100,000 runs a side (or the counts
// given) it writes two result files of correlated runs (the second 10 %
// slower), then
//   - runs the real `kolmira-bench compare A B --svg FILE` once, timing it
//     from outside, with its peak memory (ru_maxrss from wait4) and the
//     SVG's size, and renders the SVG with rsvg-convert when installed;
//   - times the stages in this process: reading both files, the comparison
//     (medians, block bootstraps, rank tests), the text, the JSON, the SVG.
// Usage: kolmira-compare-scale [RUNS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/compare/Comparison.h"
#include "app/runner/compare/JsonReport.h"
#include "app/runner/compare/ResultFile.h"
#include "app/runner/compare/Svg.h"
#include "app/runner/compare/TextReport.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace Compare = Runner::Compare;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// n runs as kolmira-bench --json writes them: totals around `levelMs`,
// each a little like the one before (the load drifts), in microseconds.
std::string ResultText(std::size_t n, double levelMs, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> noise(0, 2.5);
  nlohmann::json runs = nlohmann::json::array();
  double drift = 0;
  for (std::size_t i = 0; i < n; ++i) {
    drift = 0.6 * drift + noise(generator);
    const auto us = std::int64_t((levelMs + drift) * 1000);
    const std::int64_t phase = us / 5;
    runs.push_back({{"run", i + 1},
                    {"score", std::int64_t(91700000000 / us)},
                    {"elapsed_ticks_ms", us / 1000},
                    {"elapsed_us", us},
                    {"phases_us",
                     {{"preparation", 40},
                      {"ellipses", phase},
                      {"rectangles", phase},
                      {"lines", phase},
                      {"tour", us - 40 - 3 * phase}}}});
  }
  const nlohmann::json document{
      {"program", "kolmira-bench"}, {"display", ":1"}, {"warmup_runs", 1}, {"runs", runs}};
  return document.dump();
}

struct TOutside {
  double Seconds = 0;
  long PeakKiB = 0;
  int Status = -1;
};

TOutside RunCommand(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return {Seconds(start), usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void Measure(std::size_t n, const std::string& directory) {
  const std::string a = directory + "/a.json";
  const std::string b = directory + "/b.json";
  const std::string svg = directory + "/runs.svg";
  std::ofstream(a) << ResultText(n, 50, 1);
  std::ofstream(b) << ResultText(n, 55, 2);
  const TOutside command = RunCommand({KOLMIRA_BENCH_EXE, "compare", a, b, "--svg", svg});
  const auto svgBytes = std::filesystem::file_size(svg);
  std::string rendered = "rsvg-convert not installed";
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
    const auto start = Clock::now();
    const int status = std::system(("rsvg-convert -o " + directory + "/runs.png " + svg).c_str());
    char text[64];
    std::snprintf(text, sizeof text, "%s in %.2f s", status == 0 ? "rendered" : "FAILED",
                  Seconds(start));
    rendered = text;
  }

  auto start = Clock::now();
  std::vector<Compare::TResult> results{Compare::ReadResult(a), Compare::ReadResult(b)};
  const double read = Seconds(start);
  start = Clock::now();
  const Compare::TCompareReport report = Compare::CompareAll(std::move(results), {});
  const double compare = Seconds(start);
  std::ostringstream sink;
  start = Clock::now();
  Compare::PrintText(sink, report);
  const double text = Seconds(start);
  start = Clock::now();
  Compare::PrintJson(sink, report);
  const double json = Seconds(start);
  start = Clock::now();
  Compare::PrintSvg(sink, report);
  const double picture = Seconds(start);

  std::printf("%7zu runs a side: command %.3f s (exit %d), peak %.1f MiB, SVG %.0f KiB, %s\n", n,
              command.Seconds, command.Status, double(command.PeakKiB) / 1024,
              double(svgBytes) / 1024, rendered.c_str());
  std::printf("%20s read %.3f s, compare %.3f s, text %.3f s, JSON %.3f s, SVG %.3f s\n", "", read,
              compare, text, json, picture);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts{1000, 10000, 100000};
  if (argc > 1) counts.clear();
  for (int i = 1; i < argc; ++i) counts.push_back(std::size_t(std::strtoul(argv[i], nullptr, 10)));
  char pattern[] = "/tmp/kolmira-compare-scale-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("kolmira-compare-scale: mkdtemp");
    return 1;
  }
  for (std::size_t n : counts) Measure(n, pattern);
  std::filesystem::remove_all(pattern);
  return 0;
}
