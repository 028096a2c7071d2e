#include "app/Startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "system/x11/X11System.h"
#include "ui/MissingGlyphs.h"
#include "ui/ProgramResources.h"
#include "ui/Unit1.h"

namespace App {

namespace {

// The display both programs open, quoted, for messages.
std::string DisplayName() {
  const char* display = std::getenv("DISPLAY");
  return std::string("\"") + (display != nullptr ? display : "") + "\"";
}

sys::x11::EndPolicy PolicyFor(const char* program, const TSessionEnd& end) {
  sys::x11::EndPolicy policy;
  if (!end.IsFailure) return policy;
  const std::string name = DisplayName();
  policy.LostServerStatus = end.Status;
  // The server went away, or closed this connection because another client
  // asked it to (xkill, xdotool windowkill): Xlib cannot tell which.
  policy.LostServerMessage = std::string(program) +
                             ": lost the connection to the X server on display " + name +
                             " (the server ended or another client killed the connection)";
  policy.WindowLostStatus = end.Status;
  policy.WindowLostMessage =
      std::string(program) + ": the window was destroyed by another client on display " + name;
  return policy;
}

}  // namespace

std::unique_ptr<sys::ProbedSystem> OpenDisplay(const char* program, const TSessionEnd& end) {
  try {
    return sys::x11::OpenX11System(nullptr, PolicyFor(program, end));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return nullptr;
  }
}

std::unique_ptr<kcl::TApplication> StartApplication(sys::System& system, const char* program) {
  std::unique_ptr<kcl::TApplication> application;
  try {
    application = std::make_unique<kcl::TApplication>(system, EmbeddedResources());
    application->OnMissingGlyphs = [program](const std::vector<sys::MissingGlyph>& missing) {
      std::fprintf(stderr, "%s\n", Unit1::MissingGlyphsLine(program, missing).c_str());
    };
    application->Initialize();
    application->SetTitle("Kolmira");
    application->CreateForm(Unit1::Test);
    return application;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: start-up failed on display %s: %s\n", program, DisplayName().c_str(),
                 error.what());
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
