// kolmira-floor: the fastest faithful replica of kolmira's workload: the
// requests kolmira sends for it, sent and waited for as fast as a raw Xlib
// client can, timed the way kolmira-bench times kolmira. Same options, exit
// codes and JSON as kolmira-bench (plus --wait): 0 done, 1 no display or
// the window did not come up, 2 bad command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "FloorRun.h"
#include "FloorWindow.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"

namespace {

struct Options {
  int Runs = 5;
  int Warmup = 1;
  bool Json = false;
  std::string Wait = "spin";
};

// "spin", "block" or a number of microseconds; false if it is none of them.
bool ParseWait(const std::string& text, Floor::WaitPolicy& policy) {
  if (text == "spin") {
    policy.SpinUs = Floor::WaitPolicy::kForever;
    return true;
  }
  if (text == "block") {
    policy.SpinUs = 0;
    return true;
  }
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != text.npos) {
    return false;
  }
  policy.SpinUs = std::stoll(text);
  return true;
}

std::optional<int> Parse(int argc, char** argv, Options& options) {
  CLI::App cli("Runs kolmira's workload in raw Xlib on the display and prints the times.",
               "kolmira-floor");
  cli.add_option("-n,--runs", options.Runs, "measured runs")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  cli.add_option("-w,--warmup", options.Warmup, "runs before the measured ones, not reported")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  cli.add_flag("--json", options.Json, "print one JSON object instead of tables");
  cli.add_option("--wait", options.Wait,
                 "how to wait for the server and the window manager: spin (never block), "
                 "block (XSync and poll at once), or a number: spin that many microseconds, "
                 "then block")
      ->check([](const std::string& text) {
        Floor::WaitPolicy policy;
        return ParseWait(text, policy) ? std::string() : "not spin, block or microseconds";
      })
      ->capture_default_str();
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "kolmira-floor: %s (try --help)\n", error.what());
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto code = Parse(argc, argv, options)) return *code;
  Floor::WaitPolicy wait;
  ParseWait(options.Wait, wait);
  Floor::FloorWindow window(wait);
  if (!window.Open()) {
    std::fprintf(stderr, "kolmira-floor: %s\n", window.Error().c_str());
    return 1;
  }
  Floor::Workload workload(window);
  Model::TSeries report;
  report.Program = "kolmira-floor";
  const char* name = std::getenv("DISPLAY");
  report.Display = name != nullptr ? name : "";
  report.WarmupRuns = options.Warmup;
  for (int i = 0; i < options.Warmup + options.Runs; ++i) {
    const Model::TRunRecord record = workload.RunOnce();
    if (i >= options.Warmup) report.Runs.push_back(record);
  }
  if (window.UnconfirmedMoves() > 0) {
    std::fprintf(stderr, "kolmira-floor: the window manager did not confirm %d moves\n",
                 window.UnconfirmedMoves());
  }
  if (options.Json) {
    Model::PrintJson(std::cout, report);
  } else {
    Model::PrintText(std::cout, report);
  }
  return 0;
}
