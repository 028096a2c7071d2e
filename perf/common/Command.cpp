/*
 * Forks and execs a command with its stdout sent to a file, then reaps it and turns the raw wait
 * status into one number. RunCommand does both and takes the child's peak memory from wait4, while
 * StartCommand paired with FinishCommand lets several children overlap.
 */
#include "common/Command.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace Perf {

namespace {

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

pid_t StartCommand(const std::vector<std::string>& args, const std::string& output) {
  // What this process buffered would otherwise be written twice, once by
  // the child.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int FinishCommand(pid_t child) {
  int status = 0;
  // A failed fork arrives here as -1, and waitpid(-1) would wait for any child, so it is refused
  // before the call.
  if (child <= 0 || waitpid(child, &status, 0) != child) return -1;
  return ExitStatus(status);
}

TOutside RunCommand(const std::vector<std::string>& args, const std::string& output) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = StartCommand(args, output);
  int status = 0;
  rusage usage{};
  if (child <= 0 || wait4(child, &status, 0, &usage) != child) return {};
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {took.count(), usage.ru_maxrss, ExitStatus(status)};
}

}  // namespace Perf
