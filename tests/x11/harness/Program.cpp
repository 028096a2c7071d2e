/*
 * Runs a child through Spawn with its output sent to files in a temporary directory that the
 * object owns. The exit status is remembered once the child has been reaped, and the other methods
 * use it to tell whether the pid may still be used.
 */
#include "Program.h"

#include <csignal>
#include <utility>

#include "Spawn.h"

namespace testx {

const char* DefaultProgram() {
#ifdef KOLMIRA_EXE
  return KOLMIRA_EXE;
#else
  return "kolmira";
#endif
}

Program::Program(const std::string& display) : Program(Options{.display = display}) {}

Program::Program(Options options) : dir_(MakeTempDir("program")) {
  SpawnOptions spawn;
  spawn.argv.push_back(std::move(options.executable));
  spawn.argv.insert(spawn.argv.end(), options.arguments.begin(), options.arguments.end());
  spawn.environment.push_back("DISPLAY=" + options.display);
  spawn.environment.insert(spawn.environment.end(), options.environment.begin(),
                           options.environment.end());
  spawn.stdoutPath = dir_ + "/stdout";
  spawn.stderrPath = dir_ + "/stderr";
  spawn.closedFds = options.closedFds;
  try {
    pid_ = Spawn(spawn);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the directory has to be removed
    // here.
    RemoveTempDir(dir_);
    throw;
  }
}

Program::~Program() {
  if (!status_) Terminate(pid_, std::chrono::milliseconds(0));
  RemoveTempDir(dir_);
}

bool Program::Running() { return !WaitExit(std::chrono::milliseconds(0)); }

std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
  // A child can be reaped once; asking again would fail and give -1, so the first status is kept.
  if (!status_) status_ = WaitForExit(pid_, timeout);
  return status_;
}

void Program::Signal(int signal) {
  // After reaping, the pid may belong to another process.
  if (!status_) kill(pid_, signal);
}

std::string Program::Stdout() const { return ReadFile(dir_ + "/stdout"); }
std::string Program::Stderr() const { return ReadFile(dir_ + "/stderr"); }

}  // namespace testx
