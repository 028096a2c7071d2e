// kolmira-startup: start-up time and peak memory of kolmira next to
// kolmira-bare, measured from outside on a private Xvfb.
//
// Start-up time runs from just before the fork that starts the program to
// the first look at the screen that shows the finished picture (see
// ScreenProbe.h), polled about every 0.3 ms from the driver's own
// connection. Peak memory is the child's ru_maxrss from wait4, after the
// driver ends it with SIGTERM once its window is complete. Each program is
// started once first to take its signature (and to warm the caches), then
// the measured runs alternate between the programs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "Child.h"
#include "ScreenProbe.h"
#include "common/PrivateXvfb.h"

namespace {

using Startup::Child;
using Startup::ScreenProbe;

struct Measured {
  std::vector<double> StartupMs;
  std::vector<double> PeakRssMiB;
  std::vector<double> CpuMs;
};

struct Subject {
  std::string Name;
  std::string Path;
  ScreenProbe::Signature Signature;
  Measured Results;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits until the previous program's window is gone from the screen.
void WaitGone(ScreenProbe& probe, const ScreenProbe::Signature& signature) {
  for (int i = 0; i < 5000 && probe.AnyShown(signature); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The first run: where the window is and what it looks like when done.
bool Calibrate(Subject& subject, ScreenProbe& probe, const std::string& display) {
  Child child(subject.Path, display);
  std::optional<Startup::Point> origin;
  for (int i = 0; i < 1000 && !origin; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!child.Running()) break;
    origin = probe.FindWindow();
  }
  if (origin) subject.Signature = probe.Settle(*origin, 10000);
  child.Stop();
  if (subject.Signature.empty()) {
    std::fprintf(stderr, "kolmira-startup: %s showed no settled 600x400 window\n",
                 subject.Name.c_str());
    return false;
  }
  WaitGone(probe, subject.Signature);
  return true;
}

bool MeasureOnce(Subject& subject, ScreenProbe& probe, const std::string& display) {
  Child child(subject.Path, display);
  const std::int64_t deadline = child.StartUs() + 10'000'000;
  std::int64_t shownUs = 0;
  while (shownUs == 0) {
    if (probe.Matches(subject.Signature)) shownUs = Startup::NowUs();
    if (shownUs == 0 && (Startup::NowUs() > deadline || !child.Running())) break;
    if (shownUs == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Let it finish what follows the paint before ending it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Startup::Usage usage = child.Stop();
  WaitGone(probe, subject.Signature);
  if (shownUs == 0) {
    std::fprintf(stderr, "kolmira-startup: %s did not show its window in time\n",
                 subject.Name.c_str());
    return false;
  }
  subject.Results.StartupMs.push_back((shownUs - child.StartUs()) / 1000.0);
  subject.Results.PeakRssMiB.push_back(usage.PeakRssKiB / 1024.0);
  subject.Results.CpuMs.push_back(usage.CpuMs);
  return true;
}

void PrintTable(const std::vector<Subject>& subjects, int runs) {
  std::printf("start-up on a private Xvfb, %d runs each (medians; min .. max)\n\n", runs);
  std::printf("%-14s %26s %26s %12s\n", "program", "first complete paint, ms", "peak RSS, MiB",
              "CPU, ms");
  for (const Subject& s : subjects) {
    const auto& r = s.Results;
    const auto [tmin, tmax] = std::minmax_element(r.StartupMs.begin(), r.StartupMs.end());
    const auto [mmin, mmax] = std::minmax_element(r.PeakRssMiB.begin(), r.PeakRssMiB.end());
    char time[64];
    char memory[64];
    std::snprintf(time, sizeof time, "%.1f (%.1f .. %.1f)", Median(r.StartupMs), *tmin, *tmax);
    std::snprintf(memory, sizeof memory, "%.1f (%.1f .. %.1f)", Median(r.PeakRssMiB), *mmin, *mmax);
    std::printf("%-14s %26s %26s %12.1f\n", s.Name.c_str(), time, memory, Median(r.CpuMs));
  }
  if (subjects.size() < 2) return;
  const Measured& a = subjects[0].Results;
  const Measured& b = subjects[1].Results;
  const double time = Median(a.StartupMs) / Median(b.StartupMs);
  const double memory = Median(a.PeakRssMiB) / Median(b.PeakRssMiB);
  std::printf("\n%s / %s: start-up %.2fx, peak RSS %.2fx, CPU %.2fx\n", subjects[0].Name.c_str(),
              subjects[1].Name.c_str(), time, memory, Median(a.CpuMs) / Median(b.CpuMs));
  std::printf("goal: at most 1.5x each: start-up %s, peak RSS %s\n",
              time <= 1.5 ? "met" : "NOT met", memory <= 1.5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  std::vector<std::string> programs{KOLMIRA_EXE, KOLMIRA_BARE_EXE};
  CLI::App cli("Measures start-up time and peak memory of kolmira and kolmira-bare.",
               "kolmira-startup");
  cli.add_option("-n,--runs", runs, "measured runs of each program")
      ->check(CLI::Range(1, 10000))
      ->capture_default_str();
  cli.add_option("programs", programs, "the programs: the first is compared with the second");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return cli.exit(error);
  }

  Perf::PrivateXvfb server;
  if (server.Display().empty()) {
    std::fprintf(stderr, "kolmira-startup: Xvfb could not be started\n");
    return 1;
  }
  ScreenProbe probe(server.Display());
  std::vector<Subject> subjects;
  for (const std::string& path : programs) {
    subjects.push_back({std::filesystem::path(path).filename().string(), path, {}, {}});
  }
  for (Subject& subject : subjects) {
    if (!Calibrate(subject, probe, server.Display())) return 1;
  }
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      // Alternate which program goes first.
      Subject& subject = subjects[(i + static_cast<std::size_t>(run)) % subjects.size()];
      if (!MeasureOnce(subject, probe, server.Display())) return 1;
    }
  }
  PrintTable(subjects, runs);
  return 0;
}
