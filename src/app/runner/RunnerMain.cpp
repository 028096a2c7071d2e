// kolmira-bench: opens the same window as kolmira, presses Start itself a
// number of times and prints what each run measured, then a summary.
//
// Exit codes: 0 done, 1 no display or start-up failed, 2 bad command line,
// 3 a run failed or the window was closed before the runs were done.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/Startup.h"
#include "app/runner/Report.h"
#include "app/runner/RunMeter.h"
#include "app/runner/compare/CompareMain.h"
#include "ui/Unit1.h"

namespace {

struct TOptions {
  int Runs = 5;
  int Warmup = 1;
  bool Json = false;
  bool KeepOpen = false;
};

// Parses the command line; returns an exit code when the program should
// stop (help shown: 0, a bad option or value: 2, after one line).
std::optional<int> Parse(int argc, char** argv, TOptions& options) {
  CLI::App cli("Runs the Kolmira benchmark on the display and prints the scores.", "kolmira-bench");
  cli.add_option("-n,--runs", options.Runs, "measured runs")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  cli.add_option("-w,--warmup", options.Warmup, "runs before the measured ones, not reported")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  cli.add_flag("--json", options.Json, "print one JSON object instead of tables");
  cli.add_flag("--keep-open", options.KeepOpen,
               "after the runs, keep the window open until it is closed");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "kolmira-bench: %s (try --help)\n", error.what());
    return 2;
  }
  return std::nullopt;
}

// One line that keeps being rewritten, for a person watching a terminal.
void Progress(bool shown, int done, int total, bool warmup) {
  if (!shown) return;
  std::fprintf(stdout, "\r\033[K%s run %d of %d...", warmup ? "warm-up" : "measured", done + 1,
               total);
  std::fflush(stdout);
}

// Runs the warm-up and measured runs into `report`; false (after a line on
// standard error) if one failed or the window was closed meanwhile.
bool MeasureRuns(const TOptions& options, Runner::TRunMeter& meter, kcl::TApplication& application,
                 Runner::TReport& report) {
  const bool progress = !options.Json && isatty(STDOUT_FILENO) != 0;
  for (int i = 0; i < options.Warmup + options.Runs; ++i) {
    const bool warmup = i < options.Warmup;
    Progress(progress, warmup ? i : i - options.Warmup, warmup ? options.Warmup : options.Runs,
             warmup);
    const Runner::TRunRecord record = meter.MeasureOneRun();
    application.ProcessMessages();
    if (!warmup) report.Runs.push_back(record);
    if (application.Terminated()) {
      std::fprintf(stderr, "\nkolmira-bench: the window was closed after %d of %d runs\n", i + 1,
                   options.Warmup + options.Runs);
      return false;
    }
  }
  if (progress) std::fputs("\r\033[K", stdout);
  return true;
}

int Main(const TOptions& options) {
  auto display = App::OpenDisplay("kolmira-bench");
  if (display == nullptr) return 1;
  Runner::TRunMeter meter(*display);
  auto application = App::StartApplication(meter, "kolmira-bench");
  if (application == nullptr) return 1;
  Unit1::Test->Show();
  application->ProcessMessages();

  Runner::TReport report;
  const char* name = std::getenv("DISPLAY");
  report.Display = name != nullptr ? name : "";
  report.WarmupRuns = options.Warmup;
  if (!MeasureRuns(options, meter, *application, report)) return 3;
  if (options.Json) {
    Runner::PrintJson(std::cout, report);
  } else {
    Runner::PrintText(std::cout, report);
  }
  std::cout.flush();
  if (options.KeepOpen) {
    while (!application->Terminated()) application->HandleMessage();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (Runner::Compare::IsCommand(argc, argv)) return Runner::Compare::Main(argc - 1, argv + 1);
  TOptions options;
  if (auto code = Parse(argc, argv, options)) return *code;
  try {
    return Main(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "\nkolmira-bench: %s\n", error.what());
    return 3;
  }
}
