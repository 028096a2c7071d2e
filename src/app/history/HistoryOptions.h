// The options of `kolmira-bench history` and its subcommands: where each
// one's value goes, and the options they share (the store, the list's
// filters, compare's gate).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/history/HistoryCompare.h"
#include "app/history/store/Store.h"

namespace History {

// Every subcommand's values; each reads the fields of its own options.
struct TOptions {
  std::string Path;
  bool Json = false;
  bool Csv = false;
  TFilter Filter;
  std::vector<std::string> Labels;  // one: a filter; more: the labels side by side
  bool ByMachine = false;
  std::string Selector;
  std::vector<std::string> Files;
  std::optional<std::string> Label;
  TCompareCommand Compare;
  std::string Html;
  std::string To;
  std::string Reason;  // a decision's; empty: none given
};

// --history PATH|URI.
void AddStoreOption(CLI::App& command, TOptions& options);

// Which of the list's filters and views a command takes; the others it
// refuses (Refused).
struct TListOptions {
  bool Key = false;     // --key, --machine
  bool Label = false;   // one --label
  bool Labels = false;  // two or more --label: the labels side by side
  bool Since = false;
  bool Until = false;
  bool Limit = false;
  bool ByMachine = false;
};

// What the list itself takes: every one.
inline constexpr TListOptions kEveryListOption{true, true, true, true, true, true, true};

// The list's filters and views that `takes` names: --key, --label,
// --by-machine, --since, --until, --limit. Given on the history command,
// each falls through to a subcommand; given on a subcommand, each is its
// own, listed in its help.
void AddListOptions(CLI::App& command, TOptions& options, const TListOptions& takes);

// The usage error when `top` (the history command, where the list's
// options are) was given one that `command` does not take: "--since does
// not apply to history show"; empty when none was.
std::string Refused(const CLI::App& top, const TOptions& options, const TListOptions& takes,
                    const std::string& command);

// compare's gate options, for `history compare` and `history check`.
void AddGateOptions(CLI::App& command, Runner::Compare::TSettings& settings);

// The views' options that do not go together, as compare's usage error;
// `listing`: no subcommand was given, so the options are the list's.
std::string Conflict(const TOptions& options, bool listing);

}  // namespace History
