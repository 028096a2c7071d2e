/*
 * Forks a program onto a given X display, polls it and collects its resource usage when it ends.
 * Running is the one place that reaps, without blocking, and it fills in the usage; Stop signals
 * the process and then loops on Running. Once reaped_ is set, neither waits for nor signals the
 * pid again, since the system may have given it to another process.
 */
#include "Child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace Startup {

std::int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

Child::Child(const std::string& program, const std::string& display) {
  const std::string variable = "DISPLAY=" + display;
  const pid_t parent = getpid();
  startUs_ = NowUs();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call would cause no death signal; a changed parent pid
    // gives that away.
    if (getppid() != parent) _exit(127);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    putenv(const_cast<char*>(variable.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

Child::~Child() {
  if (!reaped_) Stop();
}

bool Child::Running() {
  if (reaped_) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return true;
  reaped_ = true;
  usage_.PeakRssKiB = usage.ru_maxrss;
  usage_.CpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  usage_.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

Usage Child::Stop() {
  if (reaped_) return usage_;
  kill(pid_, SIGTERM);
  const std::int64_t deadline = NowUs() + 5'000'000;
  while (Running()) {
    if (NowUs() > deadline) kill(pid_, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return usage_;
}

}  // namespace Startup
