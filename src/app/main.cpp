// The window program's entry. Start-up runs in a fixed order: the platform
// and the application object (with its window and icon), the title, the
// main window built from its design data, then the event loop until the
// main window is closed. The program reads no command line.
#include <cstdio>
#include <exception>

#include "app/ExitStatus.h"
#include "app/Signals.h"
#include "app/StandardFiles.h"
#include "app/Startup.h"

int main() {
  App::OpenStandardDescriptors();
  App::EndQuietlyOnLogout();
  auto system = App::OpenDisplay("kolmira", {.IsFailure = false, .Status = App::kExitDone});
  if (system == nullptr) return App::kExitFailed;
  const App::TStarted started = App::StartApplication(*system, "kolmira");
  if (started.Application == nullptr) return App::kExitFailed;
  try {
    // Ends when the window is closed, or when another client destroyed it:
    // either way the program is done, and says nothing.
    started.Application->Run();
  } catch (const std::exception& error) {
    // Handlers' errors are reported in the loop; this is the loop itself.
    std::fprintf(stderr, "kolmira: %s\n", error.what());
    return App::kExitFailed;
  }
  return App::kExitDone;
}
