// Slows a real process (the X server, for a test of the history's gate) by
// capping its CPU time: a CPU cgroup of its own with a bandwidth quota,
// under cgroup v2 (cpu.max) or v1's cpu controller (cpu.cfs_quota_us),
// whichever this machine mounts writable. Where neither can be made (no
// cgroup file system, no right to it), a thread stops and continues the
// process in turn (SIGSTOP / SIGCONT) for the same share: coarser, but the
// same real slowdown of the real server.
//
// The process goes back to the cgroup it came from, and the cgroup is
// removed, when the cap ends, so the machine is left as it was.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

namespace testx {

class CpuCap {
 public:
  // `percent` of one CPU, 1 to 100.
  CpuCap(pid_t pid, int percent);
  ~CpuCap();
  CpuCap(const CpuCap&) = delete;
  CpuCap& operator=(const CpuCap&) = delete;

  // "cgroup v2", "cgroup v1" or "SIGSTOP/SIGCONT": how it is capped.
  [[nodiscard]] const std::string& How() const { return how_; }

 private:
  bool TryCgroup(const std::string& root, const std::string& quota, bool v2);
  void Restore();  // disables what TryCgroup enabled in a parent

  pid_t pid_;
  int percent_;
  std::string how_;
  std::string group_;      // the cgroup made, when one was
  std::string previous_;   // cgroup.procs of the cgroup the process came from
  std::string enabledIn_;  // the v2 parent whose cpu controller was enabled here
  std::atomic<bool> stop_{false};
  std::thread throttle_;
};

}  // namespace testx
