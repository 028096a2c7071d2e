/*
 * Holds a process to a share of one CPU for as long as the object lives. The constructor tries
 * three cgroup mount points in turn and stops at the first where TryCgroup succeeds; if none does,
 * it starts a thread that stops and continues the process in each period. What was changed is kept
 * in group_, previous_ and enabledIn_, and the destructor undoes it in reverse order.
 */
#include "harness/CpuCap.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testx {

namespace {

constexpr int kPeriodUs = 10000;  // short, so a stall lasts milliseconds, not a frame

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // A control file refuses a value when it is written, so the text must leave the buffer before
  // the stream's state is read.
  out.flush();
  return static_cast<bool>(out);
}

// The process's cgroup directory under `root` for the hierarchy of
// /proc/PID/cgroup whose line matches `controller` ("" for v2's "0::").
std::string CgroupOf(pid_t pid, const std::string& controller) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cgroup");
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    // The commas around both sides match whole names: "cpu" is found in "cpu,cpuacct" but not in
    // "cpuset".
    const bool match =
        controller.empty()
            ? line.rfind("0::", 0) == 0
            : ("," + controllers + ",").find("," + controller + ",") != std::string::npos;
    if (match) return line.substr(second + 1);
  }
  return {};
}

bool Enabled(const std::string& group, const std::string& controller) {
  std::ifstream in(group + "/cgroup.subtree_control");
  for (std::string each; in >> each;)
    if (each == controller) return true;
  return false;
}

}  // namespace

CpuCap::CpuCap(pid_t pid, int percent) : pid_(pid), percent_(percent) {
  // For 25 percent this is 10000 * 25 / 100 = 2500 microseconds; v2 takes "2500 10000" in one
  // file, v1 the quota alone.
  const std::string quota = std::to_string(kPeriodUs * percent / 100);
  if (TryCgroup("/sys/fs/cgroup", quota + " " + std::to_string(kPeriodUs), true) ||
      TryCgroup("/sys/fs/cgroup/unified", quota + " " + std::to_string(kPeriodUs), true) ||
      TryCgroup("/sys/fs/cgroup/cpu", quota, false)) {
    return;
  }
  how_ = "SIGSTOP/SIGCONT";
  throttle_ = std::thread([this] {
    const auto run = std::chrono::microseconds(kPeriodUs * percent_ / 100);
    const auto stopped = std::chrono::microseconds(kPeriodUs) - run;
    // The flag is read only between periods, so the loop leaves after a SIGCONT, never with the
    // process stopped.
    while (!stop_) {
      std::this_thread::sleep_for(run);
      kill(pid_, SIGSTOP);
      std::this_thread::sleep_for(stopped);
      kill(pid_, SIGCONT);
    }
  });
}

bool CpuCap::TryCgroup(const std::string& root, const std::string& quota, bool v2) {
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string controlFile = v2 ? "cpu.max" : "cpu.cfs_quota_us";
  const std::string own = CgroupOf(pid_, v2 ? "" : "cpu");
  if (own.empty() || !fs::exists(root + own + "/" + (v2 ? "cgroup.procs" : "tasks"), error))
    return false;
  const std::string parent = root + own;
  // A v2 group's controllers are only there when its parent enables them
  // for its children (and a group with processes of its own may not); one
  // enabled here is disabled again at the end.
  if (v2 && !Enabled(parent, "cpu")) {
    if (!WriteFile(parent + "/cgroup.subtree_control", "+cpu")) return false;
    enabledIn_ = parent;
  }
  const std::string group = parent + "/kolmira-cap-" + std::to_string(getpid());
  if (!fs::create_directory(group, error)) {
    Restore();
    return false;
  }
  // The limit is set before the process moves in, so it never runs in the group uncapped.
  const bool capped = (v2 || WriteFile(group + "/cpu.cfs_period_us", std::to_string(kPeriodUs))) &&
                      WriteFile(group + "/" + controlFile, quota) &&
                      WriteFile(group + "/cgroup.procs", std::to_string(pid_));
  if (!capped) {
    fs::remove(group, error);
    Restore();
    return false;
  }
  group_ = group;
  previous_ = parent + "/cgroup.procs";
  how_ = v2 ? "cgroup v2" : "cgroup v1";
  return true;
}

CpuCap::~CpuCap() {
  stop_ = true;
  if (throttle_.joinable()) {
    throttle_.join();
    kill(pid_, SIGCONT);
  }
  if (!group_.empty()) {
    // A cgroup that still holds a process cannot be removed, so the process moves out first.
    WriteFile(previous_, std::to_string(pid_));
    std::error_code error;
    std::filesystem::remove(group_, error);
  }
  Restore();
}

void CpuCap::Restore() {
  if (!enabledIn_.empty()) WriteFile(enabledIn_ + "/cgroup.subtree_control", "-cpu");
  enabledIn_.clear();
}

}  // namespace testx
