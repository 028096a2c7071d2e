// Opening and closing the backend, and the screen's values.
#include "system/x11/Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xresource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "system/SysColors.h"
#include "system/x11/X11System.h"

namespace sys::x11 {

std::unique_ptr<ProbedSystem> OpenX11System(const char* displayName, const ServerLoss& serverLoss,
                                            FirstErrorSink firstError) {
  return std::make_unique<Backend>(displayName, serverLoss, std::move(firstError));
}

Backend::Backend(const char* displayName, const ServerLoss& serverLoss, FirstErrorSink firstError)
    : display_(displayName, serverLoss, std::move(firstError)) {
  stockPen_.Pen = LogPen{PenStyle::Solid, 1, 0x000000};
  stockPen_.Pixel = display_.Pixel(stockPen_.Pen.Colour);
  stockBrush_.Brush = LogBrush{BrushStyle::Solid, 0xFFFFFF};
  stockBrush_.Pixel = display_.Pixel(stockBrush_.Brush.Colour);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) hostName_ = host;
  // A held key then comes as presses only, with one release at the end;
  // without XKB, KeyRepeat.cpp pairs each repeat's release with its press.
  Bool supported = False;
  detectableRepeat_ = XkbSetDetectableAutoRepeat(X(), True, &supported) == True && supported;
  display_.Connection().SetLossClaim(
      [this](const XErrorEvent& error) { return ClaimLossError(error); });
}

Backend::~Backend() {
  // What hung on a window another client destroyed is gone with it.
  std::optional<ErrorTrap> lost;
  if (health_.WindowLost) lost.emplace(X());
  dcs_.ForEach([this](DcId, DcRecord& dc) { FreeDc(dc); });
  fonts_.ForEach([](FontId, OwnedFont& font) { font.reset(); });
  icons_.ForEach([this](IconId, IconRecord& icon) {
    if (icon.Image != 0) XFreePixmap(X(), icon.Image);
    if (icon.Mask != 0) XFreePixmap(X(), icon.Mask);
  });
  // Children go with their top-level window; destroying one after its
  // parent would name a window that no longer exists.
  windows_.ForEach([this](WindowId, WindowRecord& window) {
    if (window.Role != WindowRole::Child && !window.Lost) XDestroyWindow(X(), window.Xid);
  });
  XSync(X(), False);
  if (lost) lost->Finish();
  // Errors that come in while the display closes are no news of a loss.
  display_.Connection().SetLossClaim({});
}

WindowId Backend::Track(const WindowRecord& record) {
  const ::Window xid = record.Xid;
  const WindowId id = windows_.Add(record);
  byXid_[xid] = id;
  return id;
}

WindowRecord& Backend::TopLevel(WindowId id) {
  WindowRecord& window = WindowOf(id);
  Expect(window.Role == WindowRole::Main || window.Role == WindowRole::Dialog,
         "a top-level window call was given a child or the application window");
  return window;
}

int Backend::GetScreenPixelsPerInch() {
  // What desktops set for their toolkits. The server's physical size is
  // not it: Xvfb and many monitors report figures nobody chose.
  constexpr int kDefault = 96;
  const char* resources = XResourceManagerString(X());
  if (resources == nullptr) return kDefault;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  int ppi = kDefault;
  char* type = nullptr;
  XrmValue value{};
  if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
      value.addr != nullptr) {
    const double dpi = std::strtod(value.addr, nullptr);
    if (dpi >= 1.0 && dpi < 10000.0) ppi = static_cast<int>(std::lround(dpi));
  }
  if (database != nullptr) XrmDestroyDatabase(database);
  return ppi;
}

Size Backend::GetScreenSize() {
  return {DisplayWidth(X(), display_.Screen()), DisplayHeight(X(), display_.Screen())};
}

Color Backend::GetSysColor(SysColor which) { return DefaultSysColor(which); }

}  // namespace sys::x11
