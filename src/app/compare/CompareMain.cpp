#include "app/compare/CompareMain.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

#include "app/ExitStatus.h"
#include "app/compare/JsonReport.h"
#include "app/compare/Parallel.h"
#include "app/compare/PooledSeries.h"
#include "app/compare/Svg.h"
#include "app/compare/TextReport.h"
#include "app/io/Delivered.h"
#include "app/io/OutputFile.h"
#include "app/io/Printable.h"

namespace Runner::Compare {
namespace {

struct TOptions {
  std::vector<std::string> Files;     // the base's series when NewFiles is given
  std::vector<std::string> NewFiles;  // after "--": the new result's series
  bool Json = false;
  std::string Svg;
  TSettings Settings;
};

// A value in decimal: CLI11 reads numbers as C does, so "0x10" would be
// sixteen and "nan" or "inf" numbers too, which would switch the gate off.
// This takes digits with an optional sign, point and exponent only, and
// finite values only.
CLI::Validator DecimalValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        static const std::regex decimal(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
        const std::string shown = "\"" + App::Printable(text) + "\"";
        if (!std::regex_match(text, decimal)) return shown + " is not a decimal number";
        if (!std::isfinite(std::strtod(text.c_str(), nullptr))) return shown + " is out of range";
        return {};
      },
      "DECIMAL");
}

CLI::Validator FileName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return text.empty() ? "the file name is empty" : std::string();
      },
      "FILE");
}

// Parses the command line; returns an exit code when the command should
// stop (help shown: kExitDone, a bad option or value: kExitBadCommandLine,
// after one line).
std::optional<int> ParseOptions(int argc, const char* const* argv, bool split, TOptions& options,
                                std::ostream& out, std::ostream& err) {
  CLI::App cli(
      "Compares kolmira-bench --json results: each after the first against the first, per phase "
      "and in total.",
      "kolmira-bench compare");
  cli.add_option("files", options.Files,
                 "BASE.json NEW.json [more.json ...], or BASE.json... -- NEW.json...: several "
                 "series a side, compared by the spread between series")
      ->required()
      ->expected(split ? 1 : 2, -1);
  cli.add_flag("--json", options.Json, "print one JSON object instead of tables");
  cli.add_option("--svg", options.Svg, "also write the runs as an SVG picture to FILE")
      ->check(FileName())
      ->option_text("FILE");
  cli.add_option(
         "--threshold", options.Settings.ThresholdPercent,
         "exit 5 when a result is significantly slower in total by more than this (default 5)")
      ->transform(DecimalValue())
      ->check(CLI::Range(0.0, 1e6))
      ->option_text("PERCENT");
  cli.add_option("--alpha", options.Settings.Alpha,
                 "significance level of the test, above 0 and below 1 (default 0.05)")
      ->transform(DecimalValue())
      ->option_text("A");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << cli.help();
    return App::kExitDone;
  } catch (const CLI::ParseError& error) {
    err << "kolmira-bench compare: " << App::Printable(error.what()) << " (try --help)\n";
    return App::kExitBadCommandLine;
  }
  if (!(options.Settings.Alpha > 0 && options.Settings.Alpha < 1)) {
    err << "kolmira-bench compare: --alpha: " << options.Settings.Alpha
        << " is not above 0 and below 1 (try --help)\n";
    return App::kExitBadCommandLine;
  }
  return std::nullopt;
}

// `BASE... -- NEW...`: the options and the base's series before the "--",
// only the new result's series after it.
std::optional<int> Parse(int argc, const char* const* argv, TOptions& options, std::ostream& out,
                         std::ostream& err) {
  int split = 0;
  for (int i = 1; i < argc && split == 0; ++i)
    if (std::string_view(argv[i]) == "--") split = i;
  if (split == 0) return ParseOptions(argc, argv, false, options, out, err);
  for (int i = split + 1; i < argc; ++i) {
    const std::string_view file = argv[i];
    if (file.empty() || file.front() == '-') {
      err << "kolmira-bench compare: \"" << App::Printable(std::string(file))
          << "\" after --: only the new result's files go there (try --help)\n";
      return App::kExitBadCommandLine;
    }
    options.NewFiles.emplace_back(file);
  }
  if (options.NewFiles.empty()) {
    err << "kolmira-bench compare: nothing after --: give the new result's series (try --help)\n";
    return App::kExitBadCommandLine;
  }
  return ParseOptions(split, argv, true, options, out, err);
}

// The results compared: each file, or with "--" the two sides, each
// pooled from its series.
std::vector<TResult> ReadResults(const TOptions& options) {
  std::vector<std::string> files = options.Files;
  files.insert(files.end(), options.NewFiles.begin(), options.NewFiles.end());
  const TReadFor readFor = SidesReadFor(options.Files.size(), options.NewFiles.size());
  // The files side by side: parsing is most of the command's time.
  std::vector<TResult> results =
      InParallel(files.size(), [&](std::size_t i) { return ReadResult(files[i], readFor); });
  if (options.NewFiles.empty()) return results;
  return PoolSides(std::move(results), options.Files.size());
}

bool WriteSvg(const std::string& path, const TCompareReport& report, std::ostream& err) {
  std::ostringstream picture;
  PrintSvg(picture, report);
  try {
    App::WriteOutputFile(path, picture.str());
  } catch (const App::TFileError& error) {
    err << "kolmira-bench compare: " << App::Printable(path) << ": cannot be written ("
        << error.what() << ")\n";
    return false;
  }
  return true;
}

bool Written(std::ostream& out, std::ostream& err, const char* what) {
  return App::Delivered(out, err, "kolmira-bench compare", what);
}

int Compare(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  TOptions options;
  if (auto code = Parse(argc, argv, options, out, err)) {
    if (*code == App::kExitDone && !Written(out, err, "the help")) return App::kExitFailed;
    return *code;
  }
  std::vector<TResult> results;
  try {
    results = ReadResults(options);
  } catch (const TResultError& error) {
    err << "kolmira-bench compare: " << error.what() << '\n';
    return App::kExitFailed;
  }
  const TCompareReport report = CompareAll(std::move(results), options.Settings);
  // Printed whole into memory first, so that a failed write happens in the
  // one write below and errno still tells why when Written reads it.
  std::ostringstream printed;
  if (options.Json) {
    PrintJson(printed, report);
  } else {
    PrintText(printed, report);
  }
  const std::string text = printed.str();
  out << text;
  // The picture is written even when the report could not be: nothing
  // that can be kept is lost.
  const bool reported = Written(out, err, "the report");
  const bool pictured = options.Svg.empty() || WriteSvg(options.Svg, report, err);
  if (!reported || !pictured) return App::kExitFailed;
  return report.SlowerBeyondThreshold() ? App::kExitSlower : App::kExitDone;
}

}  // namespace

bool IsCommand(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == "compare";
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Nothing escapes the command: memory running out while reading a large
  // file, or anything else, ends it with one line.
  try {
    return Compare(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    err << "kolmira-bench compare: out of memory\n";
  } catch (const std::exception& error) {
    err << "kolmira-bench compare: " << App::Printable(error.what()) << '\n';
  } catch (...) {
    err << "kolmira-bench compare: failed\n";
  }
  return App::kExitFailed;
}

int Main(int argc, const char* const* argv) { return Run(argc, argv, std::cout, std::cerr); }

}  // namespace Runner::Compare
