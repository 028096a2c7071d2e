// `kolmira-bench compare BASE.json NEW.json [more.json ...]`: whether the
// later results are faster or slower than the first, phase by phase, and
// whether the difference is more than noise.
//
// Exit statuses (app/ExitStatus.h): kExitDone compared; kExitFailed a file
// unreadable or not a usable result (one line naming it); kExitBadCommandLine;
// kExitSlower a result is significantly slower in total than the first by
// more than --threshold percent (a CI gate).
#pragma once

#include <ostream>

namespace Runner::Compare {

// Whether the runner's command line asks for this command ("compare" first).
bool IsCommand(int argc, const char* const* argv);

// argv[0] is "compare"; the report goes to `out`, errors to `err`.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Run on the standard streams.
int Main(int argc, const char* const* argv);

}  // namespace Runner::Compare
