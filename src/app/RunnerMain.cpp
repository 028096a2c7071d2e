// kolmira-bench: opens the same window as kolmira, presses Start itself a
// number of times and prints what each run measured, then a summary.
//
// Exit statuses (app/ExitStatus.h): kExitDone, done and valid; kExitFailed,
// no display, start-up failed or the report could not be written;
// kExitBadCommandLine; kExitRunFailed, a run failed, the window was closed
// or destroyed by another client, or the X server was lost; kExitNotValid,
// the runs finished but the measurement is not valid; kExitSignalBase + n,
// killed by signal n (SIGINT, SIGTERM, SIGHUP: the program dies of the
// signal itself, after erasing its progress line). Each failure comes with
// one line on standard error; not valid with one line per reason. A series
// that stops on time before it reaches the precision asked for is no
// failure: its report says so, and the status is that of its validity.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>

#include "app/ExitStatus.h"
#include "app/Secrets.h"
#include "app/Signals.h"
#include "app/StandardFiles.h"
#include "app/Startup.h"
#include "app/compare/CompareMain.h"
#include "app/history/HistoryCommand.h"
#include "app/io/Delivered.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"
#include "app/runner/EnvironmentProbe.h"
#include "app/runner/HistoryAppend.h"
#include "app/runner/Noise.h"
#include "app/runner/Precision.h"
#include "app/runner/RunMeter.h"
#include "app/runner/SystemCommand.h"
#include "app/runner/SystemState.h"
#include "app/runner/Validity.h"
#include "app/runner/Verification.h"
#include "ui/Unit1.h"

#ifndef KOLMIRA_VERSION
#error "the build defines KOLMIRA_VERSION, the project's version"
#endif

namespace {

struct TOptions {
  Runner::TSeriesGoal Goal;
  bool Json = false;
  bool KeepOpen = false;
  bool VerifyOnly = false;
  Runner::TVerifyFiles Pictures;
  Runner::THistoryOptions History;
};

// Counts are decimal: CLI11 reads integers as C does, so "010" would be
// eight and "0x10" sixteen. This takes digits only and drops leading zeros
// before CLI11 sees the text.
CLI::Validator DecimalNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
          return "\"" + text + "\" is not a decimal number";
        }
        text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
        return {};
      },
      "DECIMAL");
}

// Help or version text went to standard output: App::kExitDone once it is out,
// App::kExitFailed after one line when it would not go (a full disk, a closed pipe).
int Shown(const char* what) {
  return App::Delivered(std::cout, std::cerr, "kolmira-bench", what) ? App::kExitDone
                                                                     : App::kExitFailed;
}

// Digits with at most one decimal point: no sign, exponent, "inf" or "nan",
// which C's strtod would take.
CLI::Validator DecimalFraction() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        const bool digits = text.find_first_of("0123456789") != std::string::npos;
        const auto point = text.find('.');
        if (!digits || text.find_first_not_of("0123456789.") != std::string::npos ||
            (point != std::string::npos && text.find('.', point + 1) != std::string::npos)) {
          return "\"" + text + "\" is not a decimal number";
        }
        return {};
      },
      "DECIMAL");
}

CLI::Validator Above(double low, double high) {
  return CLI::Validator(
      [low, high](const std::string& text) -> std::string {
        const double value = std::strtod(text.c_str(), nullptr);
        if (value > low && value <= high) return {};
        return text + " is not above " + CLI::detail::to_string(low) + " and at most " +
               CLI::detail::to_string(high);
      },
      "");
}

// How long the series goes on: --runs, or --precision within --max-time;
// --warmup, or automatic.
void AddSeriesOptions(CLI::App& cli, Runner::TSeriesGoal& goal) {
  auto* runs = cli.add_option("-n,--runs", goal.Runs,
                              "exactly N measured runs (default: as many as --precision takes)")
                   ->transform(DecimalNumber())
                   ->check(CLI::Range(1, Runner::kMaxRuns));
  auto* precision =
      cli.add_option("-p,--precision", goal.PrecisionPercent,
                     "measure until the 95 % interval of the median time is within +-P % of it "
                     "(default 2)")
          ->option_text("P")
          ->check(DecimalFraction())
          ->check(Above(0, 100));
  auto* maxTime = cli.add_option("--max-time", goal.MaxSeconds,
                                 "... or until this many seconds have passed (default 60), after " +
                                     std::to_string(Runner::kMinRuns) + " runs at least")
                      ->option_text("SECONDS")
                      ->check(DecimalFraction())
                      ->check(Above(0, 1e6));
  runs->excludes(precision)->excludes(maxTime);
  cli.add_option("-w,--warmup", goal.Warmup,
                 "runs before the measured ones, not reported (default: until the times settle, "
                 "2 to " +
                     std::to_string(Runner::kMaxWarmup) + " runs)")
      ->transform(DecimalNumber())
      ->check(CLI::Range(0, 100000));
}

// Where the series is kept (see `kolmira-bench history --help`).
void AddHistoryOptions(CLI::App& cli, Runner::THistoryOptions& history) {
  auto* path = cli.add_option("--history", history.Path,
                              "append the series to this history store (default "
                              "$XDG_DATA_HOME/kolmira/history.db)")
                   ->option_text("PATH")
                   ->check(CLI::Validator(
                       [](const std::string& text) {
                         return text.empty() ? std::string("the path is empty") : std::string();
                       },
                       ""));
  auto* off = cli.add_flag_callback(
      "--no-history", [&history] { history.Enabled = false; }, "do not store the series");
  auto* label = cli.add_option("--label", history.Label,
                               "a label stored with the series (for example the driver tried)")
                    ->option_text("TEXT");
  off->excludes(path)->excludes(label);
}

// Parses the command line; returns an exit code when the program should
// stop (help or version shown: kExitDone, a bad option or value:
// kExitBadCommandLine, after one line).
std::optional<int> Parse(int argc, const char* const* argv, TOptions& options) {
  CLI::App cli("Runs the Kolmira benchmark on the display and prints the scores.", "kolmira-bench");
  cli.footer(
      "kolmira-bench compare BASE.json NEW.json [...] compares results (see compare --help).\n"
      "kolmira-bench system checks the machine for what would disturb a measurement.\n"
      "kolmira-bench history lists the series stored (see history --help).");
  cli.set_version_flag("--version", "kolmira-bench " KOLMIRA_VERSION);
  AddSeriesOptions(cli, options.Goal);
  cli.add_flag("--json", options.Json, "print one JSON object instead of tables");
  cli.add_flag("--keep-open", options.KeepOpen,
               "after the runs, keep the window open until it is closed");
  // The verification alone measures nothing (and stores nothing).
  cli.add_flag("--verify-only", options.VerifyOnly,
               "only the verification run: check the drawing against the references, no "
               "measured runs")
      ->excludes("--runs")
      ->excludes("--precision")
      ->excludes("--max-time")
      ->excludes("--warmup")
      ->excludes("--keep-open");
  cli.add_option("--pictures", options.Pictures.Directory,
                 "where the verification saves pictures that differ (default: .)")
      ->option_text("DIR");
  cli.add_flag("--save-pictures", options.Pictures.SaveAll,
               "save every picture of the verification, not only those that differ");
  AddHistoryOptions(cli, options.History);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help();
    return Shown("the help");
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
    return Shown("the version");
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "kolmira-bench: %s (try --help)\n",
                 History::Redacted(error.what()).c_str());
    return App::kExitBadCommandLine;
  }
  return std::nullopt;
}

// One line that keeps being rewritten, for a person watching a terminal,
// and taken away before anything else is printed, or when a signal ends the
// program (the shell's prompt would follow it otherwise).
constexpr char kEraseLine[] = "\r\033[K";
volatile std::sig_atomic_t g_progressShown = 0;

void Progress(bool shown, const Runner::TSeriesControl& series, bool warmup) {
  if (!shown) return;
  // Set first: a signal in the middle of the write still erases it.
  g_progressShown = 1;
  const Runner::TSeriesGoal& goal = series.Goal();
  const std::optional<int> total = warmup ? goal.Warmup : goal.Runs;
  std::string text = std::to_string((warmup ? series.WarmupRuns() : series.MeasuredRuns()) + 1);
  if (total) text += " of " + std::to_string(*total);
  if (const auto percent = series.LatestPercent(); percent && !warmup) {
    char precision[64];
    std::snprintf(precision, sizeof precision, " (±%.1f %%, goal ±%.1f %%)", *percent,
                  goal.PrecisionPercent);
    text += precision;
  }
  std::fprintf(stdout, "%s%s run %s...", kEraseLine, warmup ? "warm-up" : "measured", text.c_str());
  std::fflush(stdout);
}

void ClearProgress() {
  if (g_progressShown == 0) return;
  std::fputs(kEraseLine, stdout);
  std::fflush(stdout);
  g_progressShown = 0;
}

// From the signal handler: write(2), not stdio.
void ClearProgressOnSignal() {
  if (g_progressShown == 0) return;
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, kEraseLine, sizeof kEraseLine - 1);
}

// Another client destroyed the window, its button or the group leader: the
// backend recorded it (the run's checks) and told the application, whose
// loop ended. One line, and the series ends with App::kExitRunFailed.
std::string WindowLostLine() {
  return "kolmira-bench: the window was destroyed by another client on display " +
         App::QuotedDisplay();
}

// Why the series must stop after `record`'s run; empty: it goes on.
std::string StopReason(const Runner::TRunRecord& record, const kcl::TApplication& application) {
  if (record.Checks.WindowLost || application.WindowLost()) return WindowLostLine();
  if (application.Terminated()) return "kolmira-bench: the window was closed";
  return {};
}

// Runs the warm-up and measured runs of `form` into `report`; false (after
// a line on standard error) if one failed or the window was closed or lost
// meanwhile.
bool MeasureRuns(const TOptions& options, Runner::TSeriesControl& series, Runner::TRunMeter& meter,
                 Unit1::TTest& form, Model::TSeries& report) {
  kcl::TApplication& application = form.Application();
  const bool progress = !options.Json && isatty(STDOUT_FILENO) != 0;
  const std::int64_t startUs = Runner::NowUs();
  for (int i = 0; !series.Done(); ++i) {
    const bool warmup = series.InWarmup();
    Progress(progress, series, warmup);
    Runner::TRunRecord record = meter.MeasureOneRun(form);
    application.ProcessMessages();
    series.Add(static_cast<double>(record.ElapsedUs), (Runner::NowUs() - startUs) / 1e6);
    if (!warmup) report.Runs.push_back(record);
    if (const std::string stop = StopReason(record, application); !stop.empty()) {
      ClearProgress();
      std::fprintf(stderr, "%s after %d runs\n", stop.c_str(), i + 1);
      return false;
    }
  }
  ClearProgress();
  return true;
}

// Prints the report, and where the series was stored when it was: the
// JSON's "history" (not part of the result, so not stored), a line of the
// text. False (after a line on standard error) if standard output would
// not take it (a full disk, a closed pipe).
bool Print(const TOptions& options, const Model::TSeries& report,
           const std::optional<Runner::TStoredAt>& at) {
  namespace Key = Model::Key;
  if (options.Json && at) {
    nlohmann::json document = report;
    document[Key::kHistory] = {{Key::kStore, at->Store}, {Key::kSeries, at->Series}};
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else if (options.Json) {
    Model::PrintJson(std::cout, report);
  } else {
    Model::PrintText(std::cout, report,
                     at ? "Stored in the history as series " + std::to_string(at->Series) + " (" +
                              at->Uuid + ") of " + App::Printable(at->Store)
                        : std::string());
  }
  return App::Delivered(std::cout, std::cerr, "kolmira-bench", "the report");
}

// The verification run, before the warm-up: the window shows what it shows
// at start (the score label's first caption), as when the references were
// taken. Not timed for the score and not counted.
Model::TVerification VerifyDrawing(const TOptions& options, Runner::TRunMeter& meter,
                                   sys::Probe& probe, Unit1::TTest& form) {
  const std::int64_t startUs = Runner::NowUs();
  const std::vector<sys::ClientPixels> pictures = meter.VerifyOneRun(form);
  Model::TVerification verification;
  verification.Points = Runner::Verify(pictures, options.Pictures);
  verification.Ms = static_cast<double>(Runner::NowUs() - startUs) / 1000.0;
  verification.Depth = probe.GetDisplayInfo().Depth;
  verification.Runs = meter.VerificationRuns();
  form.Application().ProcessMessages();
  return verification;
}

// --verify-only: the verification's report alone; kExitDone when it
// matched, kExitNotValid when it did not.
int VerifyOnly(const TOptions& options, const Model::TVerification& verification) {
  // The verification alone is a series without runs, judged by the same rule.
  // Emplaced: assigning to the empty optional makes GCC 12 at -O3 warn,
  // falsely, that the vector it replaces may be uninitialised.
  Model::TSeries alone{};
  alone.Verification.emplace(verification);
  const std::vector<std::string> reasons = Runner::SeriesInvalidReasons(alone);
  if (options.Json) {
    nlohmann::json document{{Model::Key::kProgram, "kolmira-bench"},
                            {Model::Key::kValid, reasons.empty()},
                            {Model::Key::kInvalidReasons, reasons},
                            {Model::Key::kVerification, Model::VerificationJson(verification)}};
    std::cout << document.dump(2) << '\n';
  } else {
    Model::PrintVerification(std::cout, verification);
    for (const std::string& reason : reasons) std::cout << "Not valid: " << reason << '\n';
  }
  if (!App::Delivered(std::cout, std::cerr, "kolmira-bench", "the report")) return App::kExitFailed;
  for (const std::string& reason : reasons) {
    std::fprintf(stderr, "kolmira-bench: not valid: %s\n", reason.c_str());
  }
  return reasons.empty() ? App::kExitDone : App::kExitNotValid;
}

std::vector<double> ElapsedTimes(const Model::TSeries& report) {
  std::vector<double> times;
  for (const Runner::TRunRecord& run : report.Runs)
    times.push_back(static_cast<double>(run.ElapsedUs));
  return times;
}

int Main(const TOptions& options) {
  auto display =
      App::OpenDisplay("kolmira-bench", {.IsFailure = true, .Status = App::kExitRunFailed});
  if (display == nullptr) return App::kExitFailed;
  Runner::TRunMeter meter(*display, *display);
  const App::TStarted started = App::StartApplication(meter, "kolmira-bench");
  if (started.Application == nullptr) return App::kExitFailed;
  kcl::TApplication& application = *started.Application;
  Unit1::TTest& form = *started.MainForm;
  form.Show();
  application.ProcessMessages();
  if (application.WindowLost()) {
    std::fprintf(stderr, "%s before the first run\n", WindowLostLine().c_str());
    return App::kExitRunFailed;
  }

  Model::TVerification verification = VerifyDrawing(options, meter, *display, form);
  if (application.WindowLost()) {
    std::fprintf(stderr, "%s after 0 runs\n", WindowLostLine().c_str());
    return App::kExitRunFailed;
  }
  if (options.VerifyOnly) return VerifyOnly(options, verification);

  Model::TSeries report;
  report.Version = KOLMIRA_VERSION;
  const char* name = std::getenv("DISPLAY");
  report.Display = name != nullptr ? name : "";
  const std::time_t startTime = std::time(nullptr);
  // Asked before the runs, so the X server's CPU time can be told apart.
  const int serverPid = display->GetDisplayInfo().ServerPid;
  const Runner::TSystemSample before = Runner::SampleSystem(serverPid);
  Runner::TSeriesControl series(options.Goal, [](const std::vector<double>& times, int resamples) {
    Model::TBootstrap settings;
    settings.Resamples = resamples;
    return Model::MedianInterval(times, settings);
  });
  if (!MeasureRuns(options, series, meter, form, report)) return App::kExitRunFailed;
  const Runner::TSystemSample after = Runner::SampleSystem(serverPid);
  report.WarmupRuns = series.WarmupRuns();
  report.Verification = std::move(verification);
  Runner::Judge(report);
  report.Environment = Runner::ReadEnvironment(meter, *display, form.Font.GetHandle(), startTime);
  report.Precision = series.Result();
  report.Noise = Runner::NoiseOf(before, after, serverPid, ElapsedTimes(report));
  report.Noise->Warning = Runner::NoiseWarning(*report.Noise, *report.Precision);
  // Stored before the report, which says where, and whether the report
  // then goes out or not, valid or not: the series was measured.
  std::optional<Runner::TStoredAt> at;
  const bool stored = Runner::AppendToHistory(options.History, report, at);
  const bool printed = Print(options, report, at);
  if (printed) {
    for (const std::string& reason : report.InvalidReasons) {
      std::fprintf(stderr, "kolmira-bench: not valid: %s\n", reason.c_str());
    }
  }
  if (!printed || !stored) return App::kExitFailed;
  if (options.KeepOpen) {
    while (!application.Terminated()) application.HandleMessage();
    if (application.WindowLost()) {
      std::fprintf(stderr, "%s after the report\n", WindowLostLine().c_str());
      return App::kExitRunFailed;
    }
  }
  return report.InvalidReasons.empty() ? App::kExitDone : App::kExitNotValid;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing escapes: whatever a command throws ends it with one line.
  try {
    App::OpenStandardDescriptors();
    // Before anything else reads them: the arguments keep their passwords
    // here, and the process's own command line, which every user can
    // read, loses them.
    const std::vector<std::string> given = History::HideArgumentPasswords(argc, argv);
    std::vector<const char*> arguments;
    arguments.reserve(given.size() + 1);
    for (const std::string& argument : given) arguments.push_back(argument.c_str());
    arguments.push_back(nullptr);
    const char* const* args = arguments.data();
    // A file written past the file size limit (the history store, a report,
    // a picture) fails with EFBIG, which is reported; the signal's default
    // would kill the process instead.
    std::signal(SIGXFSZ, SIG_IGN);
    if (Runner::Compare::IsCommand(argc, args)) return Runner::Compare::Main(argc - 1, args + 1);
    if (Runner::IsSystemCommand(argc, args)) return Runner::SystemMain(argc - 1, args + 1);
    if (History::IsCommand(argc, args)) {
      return History::Main(argc - 1, args + 1, [](std::ostream& out, const nlohmann::json& result) {
        Model::PrintText(out, result.get<Model::TSeries>());
      });
    }
    App::DieOfSignals(ClearProgressOnSignal);
    TOptions options;
    // As the process shows it: without passwords.
    options.History.CommandLine.assign(argv, argv + argc);
    if (auto code = Parse(argc, args, options)) return *code;
    return Main(options);
  } catch (const std::exception& error) {
    ClearProgress();
    std::fprintf(stderr, "kolmira-bench: %s\n", History::Redacted(error.what()).c_str());
  } catch (...) {
    ClearProgress();
    std::fprintf(stderr, "kolmira-bench: failed\n");
  }
  return App::kExitRunFailed;
}
