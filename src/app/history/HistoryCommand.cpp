#include "app/history/HistoryCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>
#include <variant>

#include "app/ExitStatus.h"
#include "app/Secrets.h"
#include "app/history/FilteredSeries.h"
#include "app/history/FleetViews.h"
#include "app/history/HistoryCheck.h"
#include "app/history/HistoryCompare.h"
#include "app/history/HistoryDecide.h"
#include "app/history/HistoryExport.h"
#include "app/history/HistoryImport.h"
#include "app/history/HistoryOptions.h"
#include "app/history/HistoryPush.h"
#include "app/history/HistoryReport.h"
#include "app/history/HistorySteps.h"
#include "app/history/HistoryViews.h"
#include "app/history/store/OpenStore.h"
#include "app/io/Delivered.h"
#include "app/io/Printable.h"

namespace History {

namespace {

// The labels side by side, or the machine keys one line each.
int Fleet(TStore& store, const TOptions& options, std::ostream& out) {
  if (options.ByMachine) {
    const std::vector<TMachineRow> rows = MachineRows(store, options.Filter);
    if (options.Json) {
      PrintMachinesJson(out, store.Name(), rows);
    } else {
      PrintMachinesText(out, store.Name(), rows);
    }
    return App::kExitDone;
  }
  const TFleetTable table =
      FleetTableOf(store, options.Labels, options.Filter, options.Compare.Settings);
  if (options.Json) {
    PrintFleetJson(out, store.Name(), table);
  } else {
    PrintFleetText(out, store.Name(), table);
  }
  return App::kExitDone;
}

int List(TStore& store, const TOptions& options, std::ostream& out) {
  if (options.ByMachine || options.Labels.size() > 1) return Fleet(store, options, out);
  const auto list = store.List(options.Filter);
  const auto steps = StepsOf(store, list);
  const auto changes = VersionChangesOf(store, list);
  const auto decisions = store.Decisions();
  if (options.Json) {
    PrintListJson(out, store.Name(), list, steps, changes, decisions);
  } else {
    PrintListText(out, store.Name(), list, steps, changes, decisions);
  }
  return App::kExitDone;
}

int Show(TStore& store, const TOptions& options, std::ostream& out, const TTextReport& textReport) {
  const TStoredSeries series = store.Find(options.Selector);
  const nlohmann::json result = store.Result(series.Id);
  if (options.Json) {
    out << result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    PrintShowHeader(out, series);
    try {
      textReport(out, result);
    } catch (const std::exception& error) {
      throw EStoreError("has series " + std::to_string(series.Id) +
                        ", which cannot be shown as text (" + error.what() + "); show --json " +
                        "shows it as it was stored");
    }
  }
  return App::kExitDone;
}

// What a subcommand's handler works on.
struct TContext {
  TOptions& Options;
  const std::string& Path;  // the store's target, as given or the default
  TStore* Store;            // opened as its entry asks; null for Path and Own
  std::ostream& Report;     // where its report goes
  std::ostream& Err;
  const TTextReport& TextReport;
  std::ostream* Progress;  // Err when it is a terminal, else null (ProgressLine.h)
};

// How a subcommand gets at the store.
enum class TStoreUse {
  Read,    // opened to read
  Append,  // opened to store series in
  Change,  // opened to write in, and it must exist
  Path,    // the handler has the target only: it makes or changes the tables
  Own,     // the handler opens its stores and says what went wrong itself
};

// A subcommand: its name and help, its options, which of the list's
// options it takes (the others are refused), how it gets the store,
// whether its report streams (an export may be larger than memory should
// hold) or is rendered first (a store fault half-way prints no half
// table), and what does it.
struct TSubcommand {
  const char* Name;
  const char* Usage;  // after "history " in the help's list of commands
  const char* Description;
  void (*AddOptions)(CLI::App& command, TOptions& options);
  TListOptions Takes;
  TStoreUse Store;
  bool Streams;
  int (*Handler)(const TContext& context);
};

void NoOptions(CLI::App&, TOptions&) {}

void ShowOptions(CLI::App& command, TOptions& options) {
  command.add_option("ID", options.Selector, "the series")->required();
  command.add_flag("--json", options.Json, "the result as --json printed it");
}

// With "--" (Run takes the new side's series from after it), one series
// before it will do.
void CompareOptions(CLI::App& command, TOptions& options) {
  const bool sides = !options.Compare.NewSelectors.empty();
  command.add_option("ID", options.Compare.Selectors, "A B [more ...], or A... -- B...")
      ->required()
      ->expected(sides ? 1 : 2, -1);
  command.add_flag("--json", options.Json, "print one JSON object instead of tables");
  command.add_option("--svg", options.Compare.Svg, "also write the runs as an SVG picture")
      ->option_text("FILE");
  AddGateOptions(command, options.Compare.Settings);
}

void CheckOptions(CLI::App& command, TOptions& options) {
  command.add_option("ID", options.Selector,
                     "the series to judge (default: the newest this machine stored)");
  command.add_flag("--json", options.Json, "print one JSON object instead of text");
  AddGateOptions(command, options.Compare.Settings);
}

void ReportOptions(CLI::App& command, TOptions& options) {
  command.add_option("--html", options.Html, "the page's file")->required()->option_text("FILE");
}

void ImportOptions(CLI::App& command, TOptions& options) {
  command.add_option("FILE", options.Files, "the files")->required();
  command.add_option("--label", options.Label, "the label of each series imported")
      ->option_text("TEXT");
}

void ExportOptions(CLI::App& command, TOptions& options) {
  auto* json = command.add_flag("--json", options.Json, "one JSON object (the default)");
  command.add_flag("--csv", options.Csv, "one line per run")->excludes(json);
}

void PushOptions(CLI::App& command, TOptions& options) {
  command.add_option("--to", options.To, "the store to send to (postgresql://...)")
      ->required()
      ->option_text("TARGET");
  command.add_flag("--json", options.Json, "print one JSON object instead of text");
}

void DecideOptions(CLI::App& command, TOptions& options) {
  command.add_option("ID", options.Selector, "the series")->required();
  command.add_option("--reason", options.Reason, "why, kept with the decision")
      ->option_text("TEXT");
}

// An exclusion says why: the list and the page show it beside the series.
void ExcludeOptions(CLI::App& command, TOptions& options) {
  command.add_option("ID", options.Selector, "the series")->required();
  command.add_option("--reason", options.Reason, "why it is left out, kept with the decision")
      ->required()
      ->option_text("TEXT")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return text.empty() ? std::string("an exclusion needs its reason") : std::string();
          },
          "", "not empty"));
}

int Decided(const TContext& c, TDecisionKind kind) {
  return DecideSeries(*c.Store, {kind, c.Options.Selector, c.Options.Reason}, c.Report, c.Err);
}
int AcceptCommand(const TContext& c) { return Decided(c, TDecisionKind::Accept); }
int ExcludeCommand(const TContext& c) { return Decided(c, TDecisionKind::Exclude); }
int IncludeCommand(const TContext& c) { return Decided(c, TDecisionKind::Include); }
int DeleteCommand(const TContext& c) { return Decided(c, TDecisionKind::Delete); }

int ShowCommand(const TContext& c) { return Show(*c.Store, c.Options, c.Report, c.TextReport); }

int CompareCommand(const TContext& c) {
  c.Options.Compare.Json = c.Options.Json;
  c.Options.Compare.Narrow = c.Options.Filter;
  return CompareStored(*c.Store, c.Options.Compare, c.Report, c.Err);
}

int CheckCommand(const TContext& c) {
  const TOptions& o = c.Options;
  TCheckTarget target{.Selector = o.Selector.empty() ? std::nullopt : std::optional(o.Selector),
                      .MachineKey = o.Filter.MachineKey,
                      .Label = o.Filter.Label};
  return Check(*c.Store, {o.Json, std::move(target), o.Compare.Settings}, c.Report);
}

// With two or more --label, the page draws the labels side by side too,
// over every series whatever its label.
int ReportCommand(const TContext& c) {
  std::optional<TFleetTable> fleet;
  if (c.Options.Labels.size() > 1) {
    TFilter narrow = c.Options.Filter;
    narrow.Label.reset();
    fleet = FleetTableOf(*c.Store, c.Options.Labels, narrow, c.Options.Compare.Settings);
  }
  return WriteReport(*c.Store, c.Options.Html, c.Err, c.Options.Filter, std::move(fleet));
}

int ImportCommand(const TContext& c) {
  return ImportFiles(*c.Store, c.Options.Files, c.Options.Label, c.Report, c.Err, c.Progress)
             ? App::kExitDone
             : App::kExitFailed;
}

int ExportCommand(const TContext& c) {
  (c.Options.Csv ? ExportCsv : ExportJson)(*c.Store, c.Report, c.Options.Filter, c.Progress);
  return App::kExitDone;
}

// Migrated before anything is said: a store that cannot be migrated gets
// its one line on standard error and nothing on standard output.
int MigrateCommand(const TContext& c) {
  const std::string done = MigrateStore(c.Path);
  c.Report << App::Printable(StoreName(c.Path)) << ": " << done << '\n';
  return App::kExitDone;
}

int PushCommand(const TContext& c) {
  return PushStores({c.Path, c.Options.To, c.Options.Json, c.Options.Filter}, c.Report, c.Err);
}

int ListCommand(const TContext& c) { return List(*c.Store, c.Options, c.Report); }

constexpr TListOptions kNoListOption{};

// The subcommands, in the order the help lists them. A new one is a row
// here: its options, the list's options it takes, its handler and how it
// gets the store. Report, export and push take the filters to pick the
// series they work through; compare's narrow a label selector to a machine
// and a time (TCompareCommand::Narrow); check's pick the machine (and
// label) whose series it judges.
constexpr TSubcommand kSubcommands[] = {
    {"show", "show ID", "one series in full, as the runner reported it", ShowOptions, kNoListOption,
     TStoreUse::Read, false, ShowCommand},
    {"compare",
     "compare A B [...] | A... -- B...",
     "compare on stored series, each against the first, or two sides of several series",
     CompareOptions,
     {.Key = true, .Since = true, .Until = true},
     TStoreUse::Read,
     false,
     CompareCommand},
    {"check",
     "check [ID]",
     "a series (the newest this machine stored) against the level of its machine and setup",
     CheckOptions,
     {.Key = true, .Label = true},
     TStoreUse::Read,
     false,
     CheckCommand},
    {"report",
     "report --html FILE",
     "writes the history page (with two or more --label, the labels side by side)",
     ReportOptions,
     {.Key = true, .Label = true, .Labels = true, .Since = true, .Until = true},
     TStoreUse::Read,
     false,
     ReportCommand},
    {"import", "import FILE.json...", "stores result files (of --json, or an export)",
     ImportOptions, kNoListOption, TStoreUse::Append, false, ImportCommand},
    {"export",
     "export [--json|--csv]",
     "every series with its runs",
     ExportOptions,
     {.Key = true, .Label = true, .Since = true, .Until = true, .Limit = true},
     TStoreUse::Read,
     true,
     ExportCommand},
    {"migrate", "migrate", "makes the store's tables, or brings them up to this version's schema",
     NoOptions, kNoListOption, TStoreUse::Path, false, MigrateCommand},
    {"push",
     "push --to TARGET",
     "sends the series that another store does not hold",
     PushOptions,
     {.Key = true, .Label = true, .Since = true, .Until = true},
     TStoreUse::Own,
     true,
     PushCommand},
    {"accept", "accept ID [--reason TEXT]",
     "accepts the level from this series on as its machine and setup's own", DecideOptions,
     kNoListOption, TStoreUse::Change, false, AcceptCommand},
    {"exclude", "exclude ID --reason TEXT",
     "leaves a series out of the step fits, baselines and charts", ExcludeOptions, kNoListOption,
     TStoreUse::Change, false, ExcludeCommand},
    {"include", "include ID [--reason TEXT]", "takes an exclusion back", DecideOptions,
     kNoListOption, TStoreUse::Change, false, IncludeCommand},
    {"delete", "delete ID [--reason TEXT]",
     "removes a series and its runs from the store (the decision is kept)", DecideOptions,
     kNoListOption, TStoreUse::Change, false, DeleteCommand},
};

// No subcommand: the list (or the fleet's views), on the command's own
// options.
constexpr TSubcommand kList{nullptr,          nullptr,         nullptr, NoOptions,
                            kEveryListOption, TStoreUse::Read, false,   ListCommand};

std::string Footer() {
  std::string commands;
  for (const TSubcommand& entry : kSubcommands)
    commands += (commands.empty() ? "Commands: history " : ", history ") + std::string(entry.Usage);
  return commands + ". ID: an id, a UUID or its first digits, latest or latest~N.";
}

// The report went to `out`: `status` once it is out, kExitFailed after one
// line when it would not go (a full disk, a closed pipe).
int Written(int status, std::ostream& out, std::ostream& err, const char* what) {
  return App::Delivered(out, err, "kolmira-bench history", what) ? status : App::kExitFailed;
}

int Execute(const TSubcommand& entry, TOptions& options, const std::string& path, std::ostream& out,
            std::ostream& err, const TTextReport& textReport, std::ostream* progress) {
  if (entry.Store == TStoreUse::Own) {
    return Written(entry.Handler({options, path, nullptr, out, err, textReport, progress}), out,
                   err, "the report");
  }
  std::ostringstream buffer;
  std::ostream& report = entry.Streams ? out : buffer;
  int status = App::kExitDone;
  try {
    std::unique_ptr<TStore> store;
    if (entry.Store != TStoreUse::Path) {
      store = OpenStore(path, entry.Store == TStoreUse::Append   ? TAccess::Append
                              : entry.Store == TStoreUse::Change ? TAccess::Change
                                                                 : TAccess::Read);
    }
    status = entry.Handler({options, path, store.get(), report, err, textReport, progress});
  } catch (const EStoreError& error) {
    out << buffer.str();
    err << "kolmira-bench history: " << App::Printable(StoreName(path)) << ": "
        << Redacted(error.what()) << '\n';
    Written(App::kExitFailed, out, err, "the report");
    return App::kExitFailed;
  }
  out << buffer.str();
  return Written(status, out, err, "the report");
}

// `history compare BASE... -- NEW...`: the new side's series, after the
// first "--", go to `selectors`; CLI11 would drop the "--" and give its
// positional both sides. Returns the arguments left for CLI11, or a usage
// error.
std::variant<int, std::string> SplitSides(int argc, const char* const* argv,
                                          std::vector<std::string>& selectors) {
  int split = 0;
  for (int i = 1; i < argc && split == 0; ++i)
    if (std::string_view(argv[i]) == "--") split = i;
  if (split == 0) return argc;
  for (int i = split + 1; i < argc; ++i) {
    const std::string_view selector = argv[i];
    if (selector.empty() || selector.front() == '-') {
      return "\"" + App::Printable(selector) + "\" after --: only the new side's series go there";
    }
    selectors.emplace_back(selector);
  }
  if (selectors.empty()) return std::string("nothing after --: give the new side's series");
  return split;
}

// The usage error of options the chosen command does not take, or of a
// "--" given to another command than compare; empty when there is none.
std::string Misplaced(const CLI::App& cli, const TOptions& options, const TSubcommand* chosen) {
  const std::string name = chosen != nullptr ? "history " + std::string(chosen->Name) : "history";
  if (!options.Compare.NewSelectors.empty() &&
      (chosen == nullptr || chosen->Handler != CompareCommand))
    return "-- goes only in history compare A... -- B..., not in " + name;
  if (chosen == nullptr) return Conflict(options, true);
  if (std::string refused = Refused(cli, options, chosen->Takes, name); !refused.empty())
    return refused;
  return Conflict(options, false);
}

}  // namespace

// The count is tested first, since argv[1] may be read only when there is an argument.
bool IsCommand(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == "history";
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const TTextReport& textReport, bool errIsTerminal) {
  TOptions options;
  const auto split = SplitSides(argc, argv, options.Compare.NewSelectors);
  if (const auto* usage = std::get_if<std::string>(&split)) {
    err << "kolmira-bench history: " << *usage << " (try --help)\n";
    return App::kExitBadCommandLine;
  }
  CLI::App cli("Lists the series of the history store, newest first.", "kolmira-bench history");
  cli.footer(Footer());
  AddStoreOption(cli, options);
  cli.add_flag("--json", options.Json, "print one JSON object instead of the table");
  AddListOptions(cli, options, kEveryListOption);
  AddGateOptions(cli, options.Compare.Settings);
  CLI::App* commands[std::size(kSubcommands)];
  for (std::size_t i = 0; i < std::size(kSubcommands); ++i) {
    commands[i] = cli.add_subcommand(kSubcommands[i].Name, kSubcommands[i].Description);
    kSubcommands[i].AddOptions(*commands[i], options);
    AddListOptions(*commands[i], options, kSubcommands[i].Takes);
    commands[i]->fallthrough();
  }
  cli.require_subcommand(0, 1);
  const TSubcommand* chosen = nullptr;
  try {
    cli.parse(std::get<int>(split), argv);
  } catch (const CLI::CallForHelp&) {
    CLI::App* asked = &cli;
    for (CLI::App* command : commands)
      if (command->parsed()) asked = command;
    out << asked->help();
    return Written(App::kExitDone, out, err, "the help");
  } catch (const CLI::ParseError& error) {
    err << "kolmira-bench history: " << Redacted(error.what()) << " (try --help)\n";
    return App::kExitBadCommandLine;
  }
  for (std::size_t i = 0; i < std::size(kSubcommands); ++i)
    if (commands[i]->parsed()) chosen = &kSubcommands[i];
  if (const std::string misplaced = Misplaced(cli, options, chosen); !misplaced.empty()) {
    err << "kolmira-bench history: " << misplaced << " (try --help)\n";
    return App::kExitBadCommandLine;
  }
  if (options.Labels.size() == 1) options.Filter.Label = options.Labels.front();
  const std::string path = options.Path.empty() ? DefaultStorePath() : options.Path;
  if (path.empty()) {
    err << "kolmira-bench history: neither XDG_DATA_HOME nor HOME names a directory for the "
           "history (give --history PATH)\n";
    return App::kExitFailed;
  }
  return Execute(chosen != nullptr ? *chosen : kList, options, path, out, err, textReport,
                 errIsTerminal ? &err : nullptr);
}

int Main(int argc, const char* const* argv, const TTextReport& textReport) {
  return Run(argc, argv, std::cout, std::cerr, textReport, isatty(STDERR_FILENO) != 0);
}

}  // namespace History
