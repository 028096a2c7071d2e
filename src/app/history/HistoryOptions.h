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

// The list's views and filters: --json, --key, --label, --by-machine,
// --since, --until, --limit.
void AddListOptions(CLI::App& command, TOptions& options);

// compare's gate options, for `history compare` and `history check`.
void AddGateOptions(CLI::App& command, Runner::Compare::TSettings& settings);

// The views' options that do not go together, as compare's usage error;
// `listing`: no subcommand was given, so the options are the list's.
std::string Conflict(const TOptions& options, bool listing);

}  // namespace History
