// kolmira-process-reads: what the runner's CPU-time readings cost a run,
// on a private Xvfb. A measured run reads three processes' CPU-time clocks
// (this program, the X server, the window manager) at the start tick, at
// each of the five phase boundaries and at the end tick, and splits the
// six intervals and the run; this times exactly that, over many runs, and
// prints the median and the slowest per run against the goal of 1 ms. The
// server stands in for the manager too: reading another process's clock
// costs the same whichever it is.
//
// Once per series (and when the manager changes), the meter also asks the
// server which process made the manager's check window (X-Resource
// QueryClientIds, two round trips); that is timed and printed too.
//
// Usage: kolmira-process-reads [RUNS]   (default 20000)
// clang-format off
#include "system/x11/ClientPid.h"  // first: Xlib's None would break the interface's enumerators
// clang-format on

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/runner/ProcessCpu.h"
#include "common/PrivateXvfb.h"

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int PeerPid(Display* display) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return 0;
  return credentials.pid;
}

// The readings and splits of one run, as TRunMeter takes them.
std::int64_t OneRunNs(const Runner::TProcessClock& self, const Runner::TProcessClock& server,
                      const Runner::TProcessClock& manager) {
  constexpr std::size_t kReadings = 7;  // start tick, 5 boundaries, end tick
  std::array<Runner::TCpuReading, kReadings> readings{};
  const std::int64_t start = NowNs();
  for (std::size_t i = 0; i < kReadings; ++i) {
    readings[i] = {static_cast<std::int64_t>(i), self.Us(), server.Us(), manager.Us()};
  }
  std::int64_t sink = 0;
  for (std::size_t i = 0; i + 2 < kReadings; ++i)
    sink += Runner::SplitBetween(readings[i], readings[i + 1], true).Left.value_or(0);
  sink += Runner::SplitBetween(readings[0], readings[kReadings - 1], true).Left.value_or(0);
  const std::int64_t ns = NowNs() - start;
  return sink == INT64_MIN ? 0 : ns;  // keeps the splits from being optimised away
}

double Percentile(std::vector<std::int64_t> values, double fraction) {
  std::sort(values.begin(), values.end());
  return double(values[std::size_t(fraction * double(values.size() - 1))]);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (runs < 1) {
    std::fprintf(stderr, "usage: kolmira-process-reads [RUNS]\n");
    return 2;
  }
  Perf::PrivateXvfb xvfb;
  Display* display = xvfb.Display().empty() ? nullptr : XOpenDisplay(xvfb.Display().c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "kolmira-process-reads: could not start and open a private Xvfb\n");
    return 1;
  }
  const int serverPid = PeerPid(display);
  const Runner::TProcessClock self = Runner::TProcessClock::Self();
  const Runner::TProcessClock server(serverPid);
  if (!server.Known()) {
    std::fprintf(stderr, "kolmira-process-reads: the X server's clock cannot be read\n");
    return 1;
  }
  std::vector<std::int64_t> perRun;
  perRun.reserve(std::size_t(runs));
  for (int i = 0; i < runs; ++i) perRun.push_back(OneRunNs(self, server, server));
  std::printf("process reads per run (7 readings of 3 clocks, 6 splits), %d runs:\n", runs);
  std::printf("  median %.1f us, 99th percentile %.1f us, slowest %.1f us (goal: under 1000 us)\n",
              Percentile(perRun, 0.5) / 1000, Percentile(perRun, 0.99) / 1000,
              double(*std::max_element(perRun.begin(), perRun.end())) / 1000);

  // The manager's process, once per series: a window of ours stands in for
  // its check window.
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  std::vector<std::int64_t> lookups;
  long pid = 0;
  for (int i = 0; i < 200; ++i) {
    const std::int64_t start = NowNs();
    pid = sys::x11::ClientPid(display, window);
    lookups.push_back(NowNs() - start);
  }
  std::printf("the manager's process by X-Resource, once per series: median %.1f us (%s)\n",
              Percentile(lookups, 0.5) / 1000,
              pid == getpid() ? "found" : "NOT found: the manager would be unknown");
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return pid == getpid() ? 0 : 1;
}
