// `kolmira-bench history`: the series of the store, newest first, the
// fleet's views, and its subcommands (show, compare, check, report,
// import, export, migrate, push).
//
// Exit statuses (app/ExitStatus.h): kExitDone; kExitFailed the store or a
// file cannot be read or written, or the output cannot be written (one line
// on standard error naming what); kExitBadCommandLine; `check` and
// `compare` also their gate's (HistoryCheck.h).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>

namespace History {

// Prints a stored result as the runner's text report; the runner gives its
// own, the history knowing nothing of the report's layout.
using TTextReport = std::function<void(std::ostream&, const nlohmann::json&)>;

// Whether the runner's command line asks for this command ("history" first).
bool IsCommand(int argc, const char* const* argv);

// argv[0] is "history"; output goes to `out`, errors to `err`, and, when
// `errIsTerminal`, the progress of an import or an export.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const TTextReport& textReport, bool errIsTerminal = false);

// Run on the standard streams.
int Main(int argc, const char* const* argv, const TTextReport& textReport);

}  // namespace History
