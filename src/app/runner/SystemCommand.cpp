/*
 * Reads the machine's state twice, a second apart, turns the pair into noise figures and prints
 * them with one closing line. The exit code tells whether the command line was good and the output
 * was delivered; what the checks found does not change it. Command line errors go to standard
 * error, so standard output carries just the help or the report.
 */
#include "app/runner/SystemCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>
#include <thread>

#include "app/ExitStatus.h"
#include "app/io/Delivered.h"
#include "app/result/SeriesText.h"
#include "app/runner/Noise.h"

namespace Runner {

namespace {

// Serves both as the wait between the samples and as the seconds passed to the printed checks, so
// the two stay equal when it changes.
constexpr auto kSampleTime = std::chrono::seconds(1);

// kExitDone once what went to standard output is out; kExitFailed after
// one line when it would not go (a full disk, a closed pipe).
int Written(const char* what) {
  return App::Delivered(std::cout, std::cerr, "kolmira-bench system", what) ? App::kExitDone
                                                                            : App::kExitFailed;
}

}  // namespace

bool IsSystemCommand(int argc, const char* const* argv) {
  return argc > 1 && std::string_view(argv[1]) == "system";
}

// CLI11 skips argv[0], so "system" stands where a program name normally would.
int SystemMain(int argc, const char* const* argv) {
  CLI::App cli(
      "Checks what would disturb a measurement on this machine (load, CPU governor, boost, other "
      "processes over one second), without a display.",
      "kolmira-bench system");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << cli.help();
    return Written("the help");
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "kolmira-bench system: %s (try --help)\n", error.what());
    return App::kExitBadCommandLine;
  }
  // The CPU counters run since boot, so one reading says nothing about now; the difference between
  // two does.
  const TSystemSample before = SampleSystem(0);
  std::this_thread::sleep_for(kSampleTime);
  const TSystemSample after = SampleSystem(0);
  const TNoise noise = NoiseOf(before, after, 0, {});
  std::cout << "kolmira-bench system: what would disturb a measurement on this machine\n";
  Model::PrintSystemChecks(std::cout, noise, std::chrono::duration<double>(kSampleTime).count());
  const std::string warning = SystemWarning(noise);
  std::cout << (warning.empty() ? "No check found anything that would disturb a measurement."
                                : "Warning: " + warning)
            << '\n';
  return Written("the report");
}

}  // namespace Runner
