#include "app/Startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "system/x11/X11System.h"
#include "ui/MissingGlyphs.h"
#include "ui/ProgramResources.h"

namespace App {

std::string QuotedDisplay() {
  const char* display = std::getenv("DISPLAY");
  return std::string("\"") + (display != nullptr ? display : "") + "\"";
}

// The first unexpected protocol error of the connection, said once; the
// rest are counted and judged by the runner (Health).
sys::x11::FirstErrorSink SayFirstError(const char* program) {
  return [program = std::string(program)](const sys::x11::ProtocolError& error) {
    std::fprintf(stderr, "%s: %s; later errors on this connection are counted, not shown\n",
                 program.c_str(), error.Describe().c_str());
  };
}

std::unique_ptr<sys::ProbedSystem> OpenDisplay(const char* program, const TServerLossEnd& end) {
  sys::x11::ServerLoss loss{.ExitStatus = end.Status, .Message = {}};
  if (end.IsFailure) {
    // The server went away, or closed this connection because another
    // client asked it to (xkill, xdotool windowkill): Xlib cannot tell which.
    loss.Message = std::string(program) + ": lost the connection to the X server on display " +
                   QuotedDisplay() + " (the server ended or another client killed the connection)";
  }
  try {
    return sys::x11::OpenX11System(nullptr, loss, SayFirstError(program));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return nullptr;
  }
}

TStarted StartApplication(sys::System& system, const char* program) {
  std::unique_ptr<kcl::TApplication> application;
  try {
    application = std::make_unique<kcl::TApplication>(system, EmbeddedResources());
    application->OnMissingGlyphs = [program](const std::vector<sys::MissingGlyph>& missing) {
      std::fprintf(stderr, "%s\n", Unit1::MissingGlyphsLine(program, missing).c_str());
    };
    application->Initialize();
    application->SetTitle("Kolmira");
    application->CreateForm(Unit1::Test);
    return {std::move(application), Unit1::Test};
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: start-up failed on display %s: %s\n", program,
                 QuotedDisplay().c_str(), error.what());
    if (application == nullptr) return {};
    try {
      application->MessageBox(std::string("Start-up failed: ") + error.what(), "Kolmira");
    } catch (const std::exception&) {
      // The report on standard error stands; the box is a courtesy.
    }
    return {};
  }
}

}  // namespace App
