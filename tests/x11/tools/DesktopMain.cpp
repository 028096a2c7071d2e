// kolmira-desktop: runs one command on a private X server under one of the
// tests' desktops, started and waited for as the tests do, and exits with
// the command's status (perf/desktops.sh runs its series through it).
//
//   kolmira-desktop DESKTOP [--fullscreen CLASS] [--log FILE] -- COMMAND [ARG...]
//
// DESKTOP is a name of the tests' table (NoWindowManager, Openbox, ...);
// --fullscreen has openbox map windows of that WM_CLASS class fullscreen;
// --log writes the manager's output there once the command has ended.
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness/Spawn.h"
#include "harness/XServer.h"

namespace {

constexpr testx::Desktop kDesktops[] = {
    testx::Desktop::NoManager, testx::Desktop::Openbox,      testx::Desktop::Metacity,
    testx::Desktop::Twm,       testx::Desktop::Weston,       testx::Desktop::Kwin,
    testx::Desktop::Mutter,    testx::Desktop::AnswersTwice, testx::Desktop::AnswersLate,
    testx::Desktop::Stalls,
};

std::optional<testx::Desktop> DesktopNamed(const std::string& name) {
  for (testx::Desktop desktop : kDesktops) {
    if (testx::DesktopName(desktop) == name) return desktop;
  }
  return std::nullopt;
}

int Usage() {
  std::string names;
  for (testx::Desktop desktop : kDesktops) names += " " + testx::DesktopName(desktop);
  std::fprintf(stderr,
               "usage: kolmira-desktop DESKTOP [--fullscreen CLASS] [--log FILE] -- COMMAND "
               "[ARG...]\ndesktops:%s\n",
               names.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const auto desktop = DesktopNamed(args[0]);
  if (!desktop) {
    std::fprintf(stderr, "kolmira-desktop: no desktop named %s\n", args[0].c_str());
    return Usage();
  }
  testx::WindowRules rules;
  std::string logPath;
  std::size_t i = 1;
  for (; i < args.size() && args[i] != "--"; i += 2) {
    if (i + 1 >= args.size()) return Usage();
    if (args[i] == "--fullscreen") {
      rules.fullscreenClass = args[i + 1];
    } else if (args[i] == "--log") {
      logPath = args[i + 1];
    } else {
      return Usage();
    }
  }
  if (i + 1 >= args.size()) return Usage();
  try {
    testx::XServer server(*desktop, "", rules);
    testx::SpawnOptions command;
    command.argv.assign(args.begin() + static_cast<long>(i) + 1, args.end());
    command.environment = {"DISPLAY=" + server.Display()};
    command.shareOutput = true;
    const pid_t child = testx::Spawn(command);
    std::optional<int> status;
    while (!status) status = testx::WaitForExit(child, std::chrono::hours(1));
    if (!logPath.empty()) std::ofstream(logPath) << server.ManagerLog();
    return *status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kolmira-desktop: %s\n", error.what());
    return 1;
  }
}
