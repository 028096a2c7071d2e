/*
 * Runs the compare command from its arguments to its exit code. Parse fills the options or ends
 * the command early, each file is read into a result, CompareAll builds one report, and that
 * report is printed as text or JSON and, on request, drawn as an SVG file. Streams are passed in,
 * so Main is the one place tied to the process's standard output and error.
 */
#include "app/runner/compare/CompareMain.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/runner/compare/JsonReport.h"
#include "app/runner/compare/Svg.h"
#include "app/runner/compare/TextReport.h"

namespace Runner::Compare {
namespace {

// Parse binds these fields to the command line options, so the initial values are the defaults for
// whatever is not given.
struct TOptions {
  std::vector<std::string> Files;
  bool Json = false;
  std::string Svg;
  TSettings Settings;
};

// Parses the command line; returns an exit code when the command should
// stop (help shown: 0, a bad option or value: 2, after one line).
std::optional<int> Parse(int argc, const char* const* argv, TOptions& options, std::ostream& out,
                         std::ostream& err) {
  CLI::App cli(
      "Compares kolmira-bench --json results: each after the first against the first, per phase "
      "and in total.",
      "kolmira-bench compare");
  // The first file is the base, so at least two are needed; the negative maximum lifts the upper
  // limit.
  cli.add_option("files", options.Files, "BASE.json NEW.json [more.json ...]")
      ->required()
      ->expected(2, -1);
  cli.add_flag("--json", options.Json, "print one JSON object instead of tables");
  cli.add_option("--svg", options.Svg, "also write the runs as an SVG picture to FILE")
      ->option_text("FILE");
  cli.add_option(
         "--threshold", options.Settings.ThresholdPercent,
         "exit 5 when a result is significantly slower in total by more than this (default 5)")
      ->check(CLI::Range(0.0, 1e6))
      ->option_text("PERCENT");
  cli.add_option("--alpha", options.Settings.Alpha,
                 "significance level of the test, above 0 and below 1 (default 0.05)")
      ->option_text("A");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "kolmira-bench compare: " << error.what() << " (try --help)\n";
    return 2;
  }
  // Checked by hand because CLI::Range would accept its end points, and 0 and 1 are both excluded
  // here. The negated form also rejects NaN, for which every comparison is false.
  if (!(options.Settings.Alpha > 0 && options.Settings.Alpha < 1)) {
    err << "kolmira-bench compare: --alpha: " << options.Settings.Alpha
        << " is not above 0 and below 1 (try --help)\n";
    return 2;
  }
  return std::nullopt;
}

// The picture goes to a temporary name first, so a failed write leaves no
// half picture under FILE.
bool WriteSvg(const std::string& path, const TCompareReport& report, std::ostream& err) {
  // Lies beside the target, so the rename below stays in one directory and replaces an older
  // picture in one step.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) PrintSvg(file, report);
    // Closing writes out what is still buffered, so the one test after it catches a failed open,
    // write or final flush.
    file.close();
    if (!file) {
      std::remove(temporary.c_str());
      err << "kolmira-bench compare: " << path << ": cannot be written\n";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    err << "kolmira-bench compare: " << path << ": cannot be written\n";
    return false;
  }
  return true;
}

}  // namespace

bool IsCommand(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == "compare";
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  TOptions options;
  if (auto code = Parse(argc, argv, options, out, err)) return *code;
  std::vector<TResult> results;
  try {
    // All files are read before anything is printed, so an unreadable one leaves no partial report
    // on out.
    for (const std::string& path : options.Files) results.push_back(ReadResult(path));
  } catch (const TResultError& error) {
    err << "kolmira-bench compare: " << error.what() << '\n';
    return 1;
  }
  const TCompareReport report = CompareAll(std::move(results), options.Settings);
  if (options.Json) {
    PrintJson(out, report);
  } else {
    PrintText(out, report);
  }
  // Sends the report on its way before the picture is tried, so a failed picture does not hold it
  // back.
  out.flush();
  if (!options.Svg.empty() && !WriteSvg(options.Svg, report, err)) return 1;
  // Reached just when any requested picture was written: a failed picture gives 1 even if a result
  // was slower beyond the threshold.
  return report.SlowerBeyondThreshold() ? kExitSlower : 0;
}

int Main(int argc, const char* const* argv) { return Run(argc, argv, std::cout, std::cerr); }

}  // namespace Runner::Compare
