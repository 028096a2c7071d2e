// Runs one of our programs from outside, as a user's shell would, for the
// perf programs that time whole commands: the child's stdout goes to
// /dev/null (or a file that is to keep it), its stderr stays the terminal's.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Perf {

struct TOutside {
  double Seconds = 0;  // from fork to the child's exit
  long PeakKiB = 0;    // the child's peak resident set (ru_maxrss from wait4)
  int Status = -1;     // its exit status, 128 + the signal that killed it
};

// Runs `args` (args[0] a path, not looked up in $PATH) and waits for it;
// its standard output goes to `output`, made anew.
TOutside RunCommand(const std::vector<std::string>& args, const std::string& output = "/dev/null");

// Starts `args` without waiting, for commands that must run at once;
// FinishCommand waits for one and gives its exit status as RunCommand does.
pid_t StartCommand(const std::vector<std::string>& args, const std::string& output = "/dev/null");
int FinishCommand(pid_t child);

}  // namespace Perf
