// `kolmira-bench system`: the runner's checks of the machine, without a
// display and without running the benchmark: the load average, the CPU
// frequency governor and boost, and the share of CPU time other processes
// take over one second; one warning line when they would disturb a
// measurement.
//
// Exit codes: 0 checked (whatever the checks found), 1 the report could not
// be written, 2 bad command line.
#pragma once

namespace Runner {

// Whether the runner's command line asks for this command ("system" first).
bool IsSystemCommand(int argc, const char* const* argv);

// argv[0] is "system".
int SystemMain(int argc, const char* const* argv);

}  // namespace Runner
