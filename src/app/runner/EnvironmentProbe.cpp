/*
 * Builds a series' environment in two layers: the machine's entries, read from the kernel, come
 * first, then the display's, the font's and the start time are set on top.
 */
#include "app/runner/EnvironmentProbe.h"

#include <ctime>

#include "app/result/ThisMachine.h"
#include "system/Probe.h"

namespace Runner {

std::string IsoUtc(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  // The usual text is 20 characters and a terminator, so 32 leaves room for a year longer than
  // four digits.
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Model::TEnvironment ReadEnvironment(sys::System& system, sys::Probe& probe, sys::FontId font,
                                    std::time_t started) {
  Model::TEnvironment environment = Model::ThisMachine();
  const sys::DisplayInfo display = probe.GetDisplayInfo();
  environment.ServerVendor = display.ServerVendor;
  environment.ServerRelease = display.ServerRelease;
  environment.ScreenWidth = display.Screen.Width;
  environment.ScreenHeight = display.Screen.Height;
  environment.Depth = display.Depth;
  environment.WindowManager = display.WindowManager;
  environment.Compositing = display.Compositing;
  environment.PixelsPerInch = system.GetScreenPixelsPerInch();
  environment.FontFamily = system.GetFontMetrics(font).Face;
  environment.FontFile = probe.GetFontFile(font);
  // The start the caller passed in, not the moment of this call.
  environment.TimeUtc = IsoUtc(started);
  return environment;
}

}  // namespace Runner
