#include "app/Startup.h"

#include <cstdio>
#include <exception>
#include <string>

#include "system/x11/X11System.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace App {

std::unique_ptr<sys::System> OpenDisplay(const char* program) {
  try {
    return sys::x11::OpenX11System(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return nullptr;
  }
}

std::unique_ptr<kcl::TApplication> StartApplication(sys::System& system, const char* program) {
  std::unique_ptr<kcl::TApplication> application;
  try {
    application = std::make_unique<kcl::TApplication>(system, EmbeddedResources());
    application->Initialize();
    application->SetTitle("Kolmira");
    application->CreateForm(Unit1::Test);
    return application;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: start-up failed: %s\n", program, error.what());
    if (application == nullptr) return nullptr;
    try {
      application->MessageBox(std::string("Start-up failed: ") + error.what(), "Kolmira");
    } catch (const std::exception&) {
      // The report on standard error stands; the box is a courtesy.
    }
    return nullptr;
  }
}

}  // namespace App
