// kolmira-compare-scale: what `kolmira-bench compare` costs at the runner's
// own limits. For 1,000, 10,000 and 100,000 runs a side (or the counts
// given) it writes two result files of correlated runs (the second 10 %
// slower), then
//   - runs the real `kolmira-bench compare A B --svg FILE` once, timing it
//     from outside, with its peak memory (ru_maxrss from wait4) and the
//     SVG's size, and renders the SVG with rsvg-convert when installed;
//   - times the stages in a child of this process: reading both files, the
//     comparison (medians, block bootstraps, rank tests), the text, the
//     JSON, the SVG.
// The files are written, and the stages timed, in children that exit, so
// that this process stays small: a child's ru_maxrss counts what it
// inherited at fork until its exec, so a large parent would be charged to
// the command (what 219 MiB at 100,000 runs a side used to be).
// Usage: kolmira-compare-scale [RUNS...], each a count of runs from 2 to
// 1,000,000; anything else is refused with exit 2.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/compare/Comparison.h"
#include "app/compare/JsonReport.h"
#include "app/compare/ResultFile.h"
#include "app/compare/Svg.h"
#include "app/compare/TextReport.h"
#include "common/Command.h"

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

using Perf::RunCommand;
using Perf::TOutside;

// Runs `work` in a child that exits after it, so that what it allocates
// never stays in this process; false when the child failed.
template <typename TWork>
bool InChild(const TWork& work) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    work();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The stages of the command, timed one by one in this process.
void TimeStages(const std::string& a, const std::string& b) {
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
  std::printf("%20s read %.3f s, compare %.3f s, text %.3f s, JSON %.3f s, SVG %.3f s\n", "", read,
              compare, text, json, picture);
}

bool Measure(std::size_t n, const std::string& directory) {
  const std::string a = directory + "/a.json";
  const std::string b = directory + "/b.json";
  const std::string svg = directory + "/runs.svg";
  if (!InChild([&] {
        std::ofstream(a) << ResultText(n, 50, 1);
        std::ofstream(b) << ResultText(n, 55, 2);
      })) {
    std::fprintf(stderr, "kolmira-compare-scale: cannot write the result files in %s\n",
                 directory.c_str());
    return false;
  }
  const TOutside command = RunCommand({KOLMIRA_BENCH_EXE, "compare", a, b, "--svg", svg});
  std::error_code error;
  const auto svgBytes = std::filesystem::file_size(svg, error);
  if (error) {
    std::fprintf(stderr, "kolmira-compare-scale: the command (exit %d) wrote no SVG: %s\n",
                 command.Status, error.message().c_str());
    return false;
  }
  std::string rendered = "rsvg-convert not installed";
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
    const auto start = Clock::now();
    const int status = std::system(("rsvg-convert -o " + directory + "/runs.png " + svg).c_str());
    char text[64];
    std::snprintf(text, sizeof text, "%s in %.2f s", status == 0 ? "rendered" : "FAILED",
                  Seconds(start));
    rendered = text;
  }
  std::printf("%7zu runs a side: command %.3f s (exit %d), peak %.1f MiB, SVG %.0f KiB, %s\n", n,
              command.Seconds, command.Status, double(command.PeakKiB) / 1024,
              double(svgBytes) / 1024, rendered.c_str());
  return InChild([&] { TimeStages(a, b); });
}

// A count of runs as given: decimal digits only, from 2 (compare needs two)
// to 1,000,000.
std::optional<std::size_t> Count(const std::string& text) {
  constexpr std::size_t kMost = 1000000;
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::size_t n = std::stoul(text);
  if (n < 2 || n > kMost) return std::nullopt;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts{1000, 10000, 100000};
  if (argc > 1) counts.clear();
  for (int i = 1; i < argc; ++i) {
    const auto n = Count(argv[i]);
    if (!n) {
      std::fprintf(stderr,
                   "kolmira-compare-scale: \"%s\" is not a count of runs (a whole number from 2 "
                   "to 1000000)\nusage: kolmira-compare-scale [RUNS...]\n",
                   argv[i]);
      return 2;
    }
    counts.push_back(*n);
  }
  char pattern[] = "/tmp/kolmira-compare-scale-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("kolmira-compare-scale: mkdtemp");
    return 1;
  }
  bool measured = true;
  for (std::size_t n : counts) measured = Measure(n, pattern) && measured;
  std::filesystem::remove_all(pattern);
  return measured ? 0 : 1;
}
