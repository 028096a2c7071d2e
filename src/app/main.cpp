// The window program's entry. Start-up runs in a fixed order: the platform
// and the application object (with its window and icon), the title, the
// main window built from its design data, then the event loop until the
// main window is closed. The program reads no command line.
#include <cstdio>
#include <exception>

#include "app/Signals.h"
#include "app/StandardFiles.h"
#include "app/Startup.h"

int main() {
  App::OpenStandardDescriptors();
  App::EndQuietlyOnLogout();
  auto system = App::OpenDisplay("kolmira");
  if (system == nullptr) return 1;
  auto application = App::StartApplication(*system, "kolmira");
  if (application == nullptr) return 1;
  try {
    application->Run();
  } catch (const std::exception& error) {
    // Handlers' errors are reported in the loop; this is the loop itself.
    std::fprintf(stderr, "kolmira: %s\n", error.what());
    return 1;
  }
  return 0;
}
