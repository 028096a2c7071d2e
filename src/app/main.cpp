// The program's entry and its composition root: the only place that names
// the X11 backend.
//
// Start-up runs in a fixed order: the platform and the application object
// (with its window and icon), the title, the main window built from its
// design data, then the event loop until the main window is closed.
#include <cstdio>
#include <exception>
#include <memory>

#include "kcl/TApplication.h"
#include "system/x11/X11System.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace {

// An error that leaves start-up: named on standard error and in a box.
int StartupFailed(kcl::TApplication* application, const std::exception& error) {
  std::fprintf(stderr, "kolmira: start-up failed: %s\n", error.what());
  if (application != nullptr) {
    try {
      application->MessageBox(std::string("Start-up failed: ") + error.what(), "Kolmira");
    } catch (const std::exception&) {
      // The report on standard error stands; the box is a courtesy.
    }
  }
  return 1;
}

}  // namespace

int main() {
  std::unique_ptr<sys::System> system;
  try {
    system = sys::x11::OpenX11System(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kolmira: %s\n", error.what());
    return 1;
  }
  std::unique_ptr<kcl::TApplication> application;
  try {
    application = std::make_unique<kcl::TApplication>(*system, EmbeddedResources());
    application->Initialize();
    application->SetTitle("Kolmira");
    application->CreateForm(Unit1::Test);
  } catch (const std::exception& error) {
    return StartupFailed(application.get(), error);
  }
  application->Run();
  return 0;
}
