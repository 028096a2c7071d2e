/*
 * Runs `history` and its subcommands: Run declares the options to CLI11, parses them into one
 * TOptions, refuses combinations that do not go together, settles the store's path and passes
 * control to the function for the subcommand, or to List when there is none. Most reports are
 * rendered into a buffer and sent out at the end, while an export streams and push writes
 * directly. Push and migrate work from paths, so they leave before a store is opened here. An
 * EStoreError from below ends as one line on the error stream and exit code 1.
 */
#include "app/history/HistoryCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string_view>

#include "app/history/FleetViews.h"
#include "app/history/HistoryCheck.h"
#include "app/history/HistoryCompare.h"
#include "app/history/HistoryImport.h"
#include "app/history/HistoryPush.h"
#include "app/history/HistoryReport.h"
#include "app/history/HistorySteps.h"
#include "app/history/HistoryViews.h"
#include "app/history/OpenStore.h"
#include "app/history/Secrets.h"
#include "app/io/Delivered.h"
#include "app/io/Printable.h"

namespace History {

namespace {

// The codes this code sets itself. Others pass through as the status of a subcommand, such as 4
// and 5 from `history check`.
enum TExit : int { kDone = 0, kFailed = 1, kBadCommandLine = 2 };

// One set of values for the main command and its subcommands: each --json flag writes the same
// Json, so the code that runs a subcommand need not know where the flag stood.
struct TOptions {
  std::string Path;
  bool Json = false;
  bool Csv = false;
  // Its Label is not bound to an option; Run fills it after parsing, when exactly one --label was
  // given.
  TFilter Filter;
  std::vector<std::string> Labels;  // one: a filter; more: the labels side by side
  bool ByMachine = false;
  std::string Selector;
  std::vector<std::string> Files;
  // The --label of import, apart from Labels above; unset means that none was given, which differs
  // from an empty text.
  std::optional<std::string> Label;
  // Its Settings also serve `history check` and the labels side by side, not compare alone.
  TCompareCommand Compare;
  std::string Html;
  std::string To;
};

// A time of ISO 8601 as results carry it ("2026-12-18T17:40:00Z") or a
// day ("2026-12-18"); `endOfDay` makes a day its last second.
CLI::Validator IsoTime(bool endOfDay) {
  // The validator rewrites the text in place, so it has to be attached with transform; with check
  // the completed time would be lost. An empty string returned means the text was accepted.
  return CLI::Validator(
      [endOfDay](std::string& text) -> std::string {
        static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
        const bool day = text.size() == 10;
        // A day is the first ten characters of the shape, so one loop serves both forms. Another
        // length makes `fits` false at once, so the loop does not read past the shape's end.
        bool fits = day || text.size() == kShape.size();
        for (std::size_t i = 0; fits && i < text.size(); ++i) {
          // A "d" in the shape stands for one digit and any other character for itself. The cast
          // is needed because isdigit is undefined for negative char values.
          fits = kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                  : text[i] == kShape[i];
        }
        if (!fits) return "\"" + text + "\" is not a time as 2026-12-18 or 2026-12-18T17:40:00Z";
        // "2026-12-18" becomes "2026-12-18T00:00:00Z" for --since and "2026-12-18T23:59:59Z" for
        // --until, so the day named last is included in full.
        if (day) text += endOfDay ? "T23:59:59Z" : "T00:00:00Z";
        return {};
      },
      "TIME");
}

// The path stays empty when the option is not given; Run then asks DefaultStorePath.
void AddStoreOption(CLI::App& command, TOptions& options) {
  command
      .add_option("--history", options.Path,
                  "the history store: a file, or a PostgreSQL database as postgresql://... "
                  "(default $XDG_DATA_HOME/kolmira/history.db)")
      ->option_text("PATH|URI");
}

// These belong to the main command, but the subcommands fall through to it, so `history report
// --label A --label B` reaches the same Labels.
void AddList(CLI::App& cli, TOptions& options) {
  cli.add_flag("--json", options.Json, "print one JSON object instead of the table");
  cli.add_option("--key,--machine", options.Filter.MachineKey, "only series of this machine key")
      ->option_text("KEY");
  cli.add_option("--label", options.Labels,
                 "only series of this label; given two or more times, every machine key's "
                 "score under each label side by side, each against the first")
      ->option_text("TEXT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.add_flag("--by-machine", options.ByMachine,
               "one line per machine key: its series, its newest, its last step");
  cli.add_option("--since", options.Filter.Since, "only series taken at or after this time")
      ->option_text("TIME")
      ->transform(IsoTime(false));
  cli.add_option("--until", options.Filter.Until, "only series taken at or before this time")
      ->option_text("TIME")
      ->transform(IsoTime(true));
  // Zero is refused, as a list of the newest 0 series shows nothing; the upper bound is 2 to the
  // 40th.
  cli.add_option("--limit", options.Filter.Limit, "the newest N series only")
      ->option_text("N")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40));
}

// compare's gate options, for `history compare` and `history check`.
void AddGateOptions(CLI::App& command, Runner::Compare::TSettings& settings) {
  // NaN compares false with both ends of a range, so a test with < and > alone would let "nan" by;
  // this refuses it first. Text that is no number reads as 0 here and passes, and is left to the
  // option's own conversion.
  const auto finite = CLI::Validator(
      [](std::string& text) -> std::string {
        const double value = std::strtod(text.c_str(), nullptr);
        return std::isfinite(value) ? std::string()
                                    : "\"" + App::Printable(text) + "\" is not finite";
      },
      "DECIMAL");
  command
      .add_option("--threshold", settings.ThresholdPercent,
                  "exit 5 when significantly slower in total by more than this (default 5)")
      ->check(finite)
      ->check(CLI::Range(0.0, 1e6))
      ->option_text("PERCENT");
  command.add_option("--alpha", settings.Alpha, "significance level of the test (default 0.05)")
      ->check(finite)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Both ends are excluded, which CLI::Range cannot express because it accepts its
            // bounds. Text that is no number reads as 0 and is refused too.
            const double alpha = std::strtod(text.c_str(), nullptr);
            return alpha > 0 && alpha < 1 ? std::string() : "is not above 0 and below 1";
          },
          "A"))
      ->option_text("A");
}

// The labels side by side, or the machine keys one line each.
int Fleet(TStore& store, const TOptions& options, std::ostream& out) {
  // Conflict has already refused --by-machine with several labels, so testing it first hides no
  // request.
  if (options.ByMachine) {
    const std::vector<TMachineRow> rows = MachineRows(store, options.Filter);
    if (options.Json) {
      PrintMachinesJson(out, store.Name(), rows);
    } else {
      PrintMachinesText(out, store.Name(), rows);
    }
    return kDone;
  }
  const TFleetTable table =
      FleetTableOf(store, options.Labels, options.Filter, options.Compare.Settings);
  if (options.Json) {
    PrintFleetJson(out, store.Name(), table);
  } else {
    PrintFleetText(out, store.Name(), table);
  }
  return kDone;
}

// The views' options that do not go together, as compare's usage error.
std::string Conflict(const TOptions& options, bool list) {
  // Returns the message for the user, or an empty string when the options go together.
  const bool sideBySide = options.Labels.size() > 1;
  if (sideBySide && options.ByMachine)
    return "--by-machine and two or more --label are two views: give one";
  // Applies only to the plain listing: `--label A --label B --limit 5` is refused there, but with
  // `report` the limit passes.
  if (list && (sideBySide || options.ByMachine) && options.Filter.Limit)
    return "--limit keeps the newest series of the list, not of " +
           std::string(options.ByMachine ? "--by-machine" : "two or more --label");
  return {};
}

int List(TStore& store, const TOptions& options, std::ostream& out) {
  // Both fleet views branch off before the store is asked for a list, since they gather their own
  // series.
  if (options.ByMachine || options.Labels.size() > 1) return Fleet(store, options, out);
  const auto list = store.List(options.Filter);
  const auto steps = StepsOf(store, list);
  if (options.Json) {
    PrintListJson(out, store.Name(), list, steps);
  } else {
    PrintListText(out, store.Name(), list, steps);
  }
  return kDone;
}

int Show(TStore& store, const TOptions& options, std::ostream& out, const TTextReport& textReport) {
  const TStoredSeries series = store.Find(options.Selector);
  const nlohmann::json result = store.Result(series.Id);
  if (options.Json) {
    out << result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    PrintShowHeader(out, series);
    try {
      // The callback can throw on a stored result it cannot lay out. Turned into an EStoreError,
      // that reaches Run's handler and is reported with the store's name like other store faults;
      // --json above does not use the callback.
      textReport(out, result);
    } catch (const std::exception& error) {
      throw EStoreError("has series " + std::to_string(series.Id) +
                        ", which cannot be shown as text (" + error.what() + "); show --json " +
                        "shows it as it was stored");
    }
  }
  return kDone;
}

int Export(TStore& store, const TOptions& options, std::ostream& out) {
  if (options.Csv) {
    PrintCsvHeader(out);
    // Each series' runs are fetched and printed before the next, so they do not pile up in memory.
    store.ForEach(
        [&](const TStoredSeries& series) { PrintCsvRuns(out, series, store.Result(series.Id)); });
  } else {
    ExportJson(store, out);
  }
  return kDone;
}

// The report went to `out`: `status` once it is out, kFailed after one line
// when it would not go (a full disk, a closed pipe).
int Written(int status, std::ostream& out, std::ostream& err, const char* what) {
  // A failed delivery outweighs the status: a check that found a regression returns 1, not 5, when
  // its report could not be written.
  return App::Delivered(out, err, "kolmira-bench history", what) ? status : kFailed;
}

}  // namespace

// The count is tested first, since argv[1] may be read only when there is an argument.
bool IsCommand(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == "history";
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const TTextReport& textReport) {
  TOptions options;
  CLI::App cli("Lists the series of the history store, newest first.", "kolmira-bench history");
  cli.footer(
      "Commands: history show ID, history compare A B [...], history check, history report "
      "--html FILE, history import FILE.json..., history export [--json|--csv], history "
      "migrate, history push --to TARGET. "
      "ID: an id, a UUID or its first digits, latest or latest~N.");
  AddStoreOption(cli, options);
  AddList(cli, options);
  auto* show = cli.add_subcommand("show", "one series in full, as the runner reported it");
  show->add_option("ID", options.Selector, "the series")->required();
  show->add_flag("--json", options.Json, "the result as --json printed it");
  auto* import = cli.add_subcommand("import", "stores result files (of --json, or an export)");
  import->add_option("FILE", options.Files, "the files")->required();
  import->add_option("--label", options.Label, "the label of each series imported")
      ->option_text("TEXT");
  auto* exporting = cli.add_subcommand("export", "every series with its runs");
  // Kept in a variable so that --csv can exclude it; giving both is a usage error.
  auto* json = exporting->add_flag("--json", options.Json, "one JSON object (the default)");
  exporting->add_flag("--csv", options.Csv, "one line per run")->excludes(json);
  auto* compare = cli.add_subcommand("compare", "compare on stored series, each against the first");
  // At least two series and no upper limit; the first is the one the others are compared against.
  compare->add_option("ID", options.Compare.Selectors, "A B [more ...]")
      ->required()
      ->expected(2, -1);
  compare->add_flag("--json", options.Json, "print one JSON object instead of tables");
  compare->add_option("--svg", options.Compare.Svg, "also write the runs as an SVG picture")
      ->option_text("FILE");
  AddGateOptions(*compare, options.Compare.Settings);
  auto* check = cli.add_subcommand("check", "the newest series against its machine's history");
  check->add_flag("--json", options.Json, "print one JSON object instead of text");
  AddGateOptions(*check, options.Compare.Settings);
  // A third set on the main command itself, bound to the same Settings: the labels side by side
  // use it, and `report` reaches it by falling through.
  AddGateOptions(cli, options.Compare.Settings);
  auto* migrate = cli.add_subcommand(
      "migrate", "makes the store's tables, or brings them up to this version's schema");
  auto* page = cli.add_subcommand(
      "report", "writes the history page (with two or more --label, the labels side by side)");
  page->add_option("--html", options.Html, "the page's file")->required()->option_text("FILE");
  auto* push = cli.add_subcommand("push", "sends the series that another store does not hold");
  push->add_option("--to", options.To, "the store to send to (postgresql://...)")
      ->required()
      ->option_text("TARGET");
  push->add_flag("--json", options.Json, "print one JSON object instead of text");
  const auto subcommands = {show, import, exporting, compare, check, migrate, page, push};
  // Lets the main command's options follow a subcommand, as in `history show latest --history
  // FILE`. A new subcommand must join the list above for this, and for its own help below.
  for (CLI::App* sub : subcommands) sub->fallthrough();
  // None is allowed, and means the listing.
  cli.require_subcommand(0, 1);
  try {
    // CLI11 takes argv[0] as the program's name and nothing declared here accepts the word
    // "history", so argv must begin at that word, one entry later than IsCommand reads it.
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler has to come first. The help shown is that
    // of the subcommand named, or else of the main command.
    CLI::App* asked = &cli;
    for (CLI::App* sub : subcommands) {
      if (sub->parsed()) asked = sub;
    }
    out << asked->help();
    return Written(kDone, out, err, "the help");
  } catch (const CLI::ParseError& error) {
    // A parse error can quote the arguments, and a database URI among them may carry a password,
    // so the text goes through Redacted.
    err << "kolmira-bench history: " << Redacted(error.what()) << " (try --help)\n";
    return kBadCommandLine;
  }
  // A new subcommand has to be added here as well, or it would be held to the listing's rules.
  const bool listing = !show->parsed() && !import->parsed() && !exporting->parsed() &&
                       !compare->parsed() && !check->parsed() && !migrate->parsed() &&
                       !page->parsed();
  if (const std::string conflict = Conflict(options, listing); !conflict.empty()) {
    err << "kolmira-bench history: " << conflict << " (try --help)\n";
    return kBadCommandLine;
  }
  // Exactly one label narrows the list as a filter. With two or more the filter's Label stays
  // unset, and the fleet table gets the labels separately.
  if (options.Labels.size() == 1) options.Filter.Label = options.Labels.front();
  const std::string path = options.Path.empty() ? DefaultStorePath() : options.Path;
  if (path.empty()) {
    err << "kolmira-bench history: neither XDG_DATA_HOME nor HOME names a directory for the "
           "history (give --history PATH)\n";
    return kFailed;
  }
  // Push needs two stores and is given both paths, so it neither opens one here nor uses the
  // buffer.
  if (push->parsed()) {
    return Written(PushStores({path, options.To, options.Json}, out, err), out, err, "the report");
  }
  // Rendered in memory first, so a store fault half-way prints no half
  // table; an export, which may be larger than memory should hold, streams.
  std::ostringstream buffer;
  std::ostream& report = exporting->parsed() ? out : buffer;
  int status = kDone;
  try {
    // Has to come before OpenStore: it prepares the store at the path, and does not need one
    // opened here.
    if (migrate->parsed()) {
      const std::string done = MigrateStore(path);
      report << App::Printable(StoreName(path)) << ": " << done << '\n';
      out << buffer.str();
      return Written(kDone, out, err, "the report");
    }
    // Import is the only subcommand that asks for more than read access.
    const std::unique_ptr<TStore> opened =
        OpenStore(path, import->parsed() ? TAccess::Append : TAccess::Read);
    TStore& store = *opened;
    if (show->parsed()) {
      status = Show(store, options, report, textReport);
    } else if (import->parsed()) {
      status = ImportFiles(store, options.Files, options.Label, report, err) ? kDone : kFailed;
    } else if (compare->parsed()) {
      // The flag was parsed into the shared options, but CompareStored sees only its own command,
      // so it is copied over.
      options.Compare.Json = options.Json;
      status = CompareStored(store, options.Compare, report, err);
    } else if (check->parsed()) {
      status = Check(store, {options.Json, options.Compare.Settings}, report);
    } else if (page->parsed()) {
      std::optional<TFleetTable> fleet;
      if (options.Labels.size() > 1) {
        // A copy without the label, since the labels are passed on their own and a label left in
        // the filter would narrow them all to one. The other filters stay in.
        TFilter narrow = options.Filter;
        narrow.Label.reset();
        fleet = FleetTableOf(store, options.Labels, narrow, options.Compare.Settings);
      }
      // The page goes to the file named by --html; without two labels `fleet` is empty and the
      // page is written without that table.
      status = WriteReport(store, options.Html, err, std::move(fleet));
    } else if (exporting->parsed()) {
      status = Export(store, options, report);
    } else {
      status = List(store, options, report);
    }
  } catch (const EStoreError& error) {
    out << buffer.str();
    err << "kolmira-bench history: " << App::Printable(StoreName(path)) << ": "
        << Redacted(error.what()) << '\n';
    // The returned status is dropped, as it is 1 either way; the call is there to send the output
    // on and to report if that fails.
    Written(kFailed, out, err, "the report");
    return kFailed;
  }
  // For an export the buffer is empty, as its text has already gone straight to `out`.
  out << buffer.str();
  return Written(status, out, err, "the report");
}

// Binds Run to the process's own streams; Run itself writes to whatever streams it is given.
int Main(int argc, const char* const* argv, const TTextReport& textReport) {
  return Run(argc, argv, std::cout, std::cerr, textReport);
}

}  // namespace History
