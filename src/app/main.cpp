// The window program's entry. Start-up runs in a fixed order: the platform
// and the application object (with its window and icon), the title, the
// main window built from its design data, then the event loop until the
// main window is closed. The program reads no command line.
#include "app/Startup.h"

int main() {
  auto system = App::OpenDisplay("kolmira");
  if (system == nullptr) return 1;
  auto application = App::StartApplication(*system, "kolmira");
  if (application == nullptr) return 1;
  application->Run();
  return 0;
}
