#include "system/record/Calls.h"

#include <cstdio>
#include <sstream>
#include <string_view>

namespace sys::record {

namespace {

struct Hex {
  Color Value;
};

std::string Named(std::string_view kind, std::uint32_t id, std::string_view zero) {
  return id == 0 ? std::string(zero) : std::string(kind) + std::to_string(id);
}

void Put(std::ostream& os, int value) { os << value; }
void Put(std::ostream& os, std::size_t value) { os << value; }
void Put(std::ostream& os, std::uint32_t value) { os << value; }
void Put(std::ostream& os, Hex colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour.Value));
  os << text;
}
void Put(std::ostream& os, WindowId id) { os << HandleName(id); }
void Put(std::ostream& os, DcId id) { os << HandleName(id); }
void Put(std::ostream& os, PenId id) { os << HandleName(id); }
void Put(std::ostream& os, BrushId id) { os << HandleName(id); }
void Put(std::ostream& os, FontId id) { os << HandleName(id); }
void Put(std::ostream& os, IconId id) { os << HandleName(id); }
void Put(std::ostream& os, Point p) { os << '(' << p.X << ", " << p.Y << ')'; }
void Put(std::ostream& os, Size s) { os << s.Width << 'x' << s.Height; }
void Put(std::ostream& os, const Rect& r) {
  os << '{' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << '}';
}

void Put(std::ostream& os, std::string_view text) {
  os << '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      os << '\\' << c;
    } else if (c == '\n') {
      os << "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      os << escaped;
    } else {
      os << c;
    }
  }
  os << '"';
}
void Put(std::ostream& os, const std::string& text) { Put(os, std::string_view(text)); }

void Put(std::ostream& os, SysColor which) {
  switch (which) {
    case SysColor::WindowText:
      os << "WindowText";
      return;
    case SysColor::BtnFace:
      os << "BtnFace";
      return;
    case SysColor::BtnShadow:
      os << "BtnShadow";
      return;
    case SysColor::BtnText:
      os << "BtnText";
      return;
    case SysColor::BtnHighlight:
      os << "BtnHighlight";
      return;
    case SysColor::DkShadow3D:
      os << "DkShadow3D";
      return;
    case SysColor::Light3D:
      os << "Light3D";
      return;
  }
  os << "SysColor(" << static_cast<int>(which) << ')';
}

void Put(std::ostream& os, ShowCmd how) {
  os << (how == ShowCmd::Hide ? "Hide" : how == ShowCmd::Normal ? "Normal" : "Minimize");
}

void Put(std::ostream& os, const LogPen& pen) {
  os << "{Solid, " << pen.Width << ", ";
  Put(os, Hex{pen.Colour});
  os << '}';
}

void Put(std::ostream& os, const LogBrush& brush) {
  if (brush.Style == BrushStyle::Clear) {
    os << "{Clear}";
    return;
  }
  os << "{Solid, ";
  Put(os, Hex{brush.Colour});
  os << '}';
}

void Put(std::ostream& os, const LogFont& font) {
  os << '{';
  Put(os, font.Family);
  os << ", " << font.Height << (font.Bold ? ", bold" : "") << (font.Italic ? ", italic" : "")
     << (font.Underline ? ", underline" : "") << '}';
}

void Put(std::ostream& os, const FontMetrics& m) {
  os << '{' << m.Height << ", " << m.Ascent << ", ";
  Put(os, m.Face);
  os << '}';
}

void Put(std::ostream& os, const TopWindowParams& p) {
  os << '{' << (p.Kind == WindowKind::Main ? "Main" : "ModalDialog") << ", owner ";
  Put(os, p.Owner);
  os << ", ";
  Put(os, p.Caption);
  os << ", ";
  Put(os, p.Position);
  os << ", ";
  Put(os, p.ClientSize);
  os << ", ";
  Put(os, Hex{p.Background});
  os << (p.MinimizeBox ? ", minimize box}" : ", no minimize box}");
}

void Put(std::ostream& os, const std::vector<Rect>& rects) {
  os << '[';
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (i > 0) os << ", ";
    Put(os, rects[i]);
  }
  os << ']';
}

void Put(std::ostream& os, const std::optional<Event>& event) {
  os << (event ? Describe(*event) : "no event");
}

// Builds `Name(arg, arg)` and `Name(arg) -> result`.
class Line {
 public:
  template <class... Args>
  explicit Line(std::string_view name, const Args&... args) {
    out_ << name << '(';
    (Arg(args), ...);
    out_ << ')';
  }
  template <class Result>
  std::string Returns(const Result& result) {
    out_ << " -> ";
    Put(out_, result);
    return out_.str();
  }
  operator std::string() const { return out_.str(); }  // NOLINT: implicit on purpose

 private:
  template <class T>
  void Arg(const T& value) {
    if (!first_) out_ << ", ";
    first_ = false;
    Put(out_, value);
  }
  std::ostringstream out_;
  bool first_ = true;
};

std::string Text(const GetScreenPixelsPerInch& c) {
  return Line("GetScreenPixelsPerInch").Returns(c.Result);
}
std::string Text(const GetScreenSize& c) { return Line("GetScreenSize").Returns(c.Result); }
std::string Text(const GetSysColor& c) {
  return Line("GetSysColor", c.Which).Returns(Hex{c.Result});
}
std::string Text(const CreateAppWindow& c) {
  return Line("CreateAppWindow", c.Title).Returns(c.Result);
}
std::string Text(const CreateTopWindow& c) {
  return Line("CreateTopWindow", c.Params).Returns(c.Result);
}
std::string Text(const CreateChildWindow& c) {
  return Line("CreateChildWindow", c.Parent, c.Bounds, Hex{c.Background}).Returns(c.Result);
}
std::string Text(const DestroyWindow& c) { return Line("DestroyWindow", c.Window); }
std::string Text(const SetWindowText& c) { return Line("SetWindowText", c.Window, c.Text); }
std::string Text(const SetWindowIcon& c) { return Line("SetWindowIcon", c.Window, c.Icon); }
std::string Text(const SetWindowBackground& c) {
  return Line("SetWindowBackground", c.Window, Hex{c.Colour});
}
std::string Text(const ShowWindow& c) { return Line("ShowWindow", c.Window, c.How); }
std::string Text(const SetForegroundWindow& c) { return Line("SetForegroundWindow", c.Window); }
std::string Text(const SetWindowPos& c) { return Line("SetWindowPos", c.Window, c.Outer); }
std::string Text(const SetClientSize& c) { return Line("SetClientSize", c.Window, c.Client); }
std::string Text(const MoveChildWindow& c) { return Line("MoveChildWindow", c.Window, c.Bounds); }
std::string Text(const LoadIcon& c) {
  return Line("LoadIcon", c.Name, c.XpmBytes).Returns(c.Result);
}
std::string Text(const DestroyIcon& c) { return Line("DestroyIcon", c.Icon); }
std::string Text(const PeekEvent& c) { return Line("PeekEvent").Returns(c.Result); }
std::string Text(const WaitEvent&) { return Line("WaitEvent"); }
std::string Text(const GetDC& c) { return Line("GetDC", c.Window).Returns(c.Result); }
std::string Text(const ReleaseDC& c) { return Line("ReleaseDC", c.Window, c.Dc); }
std::string Text(const SetClipRects& c) { return Line("SetClipRects", c.Dc, c.Rects); }
std::string Text(const CreatePen& c) { return Line("CreatePen", c.Pen).Returns(c.Result); }
std::string Text(const CreateBrush& c) { return Line("CreateBrush", c.Brush).Returns(c.Result); }
std::string Text(const SelectPen& c) { return Line("SelectPen", c.Dc, c.Pen); }
std::string Text(const SelectBrush& c) { return Line("SelectBrush", c.Dc, c.Brush); }
std::string Text(const DeletePen& c) { return Line("DeletePen", c.Pen); }
std::string Text(const DeleteBrush& c) { return Line("DeleteBrush", c.Brush); }
std::string Text(const Ellipse& c) { return Line("Ellipse", c.Dc, c.X1, c.Y1, c.X2, c.Y2); }
std::string Text(const Rectangle& c) { return Line("Rectangle", c.Dc, c.X1, c.Y1, c.X2, c.Y2); }
std::string Text(const MoveTo& c) { return Line("MoveTo", c.Dc, c.X, c.Y); }
std::string Text(const LineTo& c) { return Line("LineTo", c.Dc, c.X, c.Y); }
std::string Text(const FillRect& c) { return Line("FillRect", c.Dc, c.Box, Hex{c.Colour}); }
std::string Text(const CreateFont& c) { return Line("CreateFont", c.Font).Returns(c.Result); }
std::string Text(const DeleteFont& c) { return Line("DeleteFont", c.Font); }
std::string Text(const GetFontMetrics& c) {
  return Line("GetFontMetrics", c.Font).Returns(c.Result);
}
std::string Text(const GetTextExtent& c) {
  return Line("GetTextExtent", c.Font, c.Text).Returns(c.Result);
}
std::string Text(const TextOut& c) {
  return Line("TextOut", c.Dc, c.Font, Hex{c.Colour}, c.At, c.Text);
}
std::string Text(const GetTickCount& c) { return Line("GetTickCount").Returns(c.Result); }

std::string EventText(const ExposeEvent& e) { return Line("Expose", e.Window, e.Area); }
std::string EventText(const PointerEvent& e) {
  static constexpr const char* kActions[] = {"Press", "Release", "Motion", "Leave"};
  const std::string action = kActions[static_cast<int>(e.Action)];
  return Line("Pointer", e.Window, action, e.Where, e.Button, static_cast<int>(e.Modifiers));
}
std::string EventText(const KeyEvent& e) {
  static constexpr const char* kKeys[] = {"Other", "Space", "Return", "Escape", "Tab", "F4"};
  const std::string key = kKeys[static_cast<int>(e.Code)];
  return Line("Key", e.Window, std::string(e.Press ? "press" : "release"), key,
              static_cast<int>(e.Modifiers));
}
std::string EventText(const FocusEvent& e) {
  return Line("Focus", e.Window, std::string(e.In ? "in" : "out"));
}
std::string EventText(const ConfigureEvent& e) {
  return Line("Configure", e.Window, e.Position, e.ClientSize);
}
std::string EventText(const CloseEvent& e) { return Line("Close", e.Window); }
std::string EventText(const ShowStateEvent& e) {
  return Line("ShowState", e.Window, std::string(e.Iconic ? "iconic" : "restored"));
}
std::string EventText(const WindowLostEvent& e) { return Line("WindowLost", e.Window); }

}  // namespace

std::string Describe(const Call& call) {
  return std::visit([](const auto& c) { return Text(c); }, call);
}

std::string Describe(const Event& event) {
  return std::visit([](const auto& e) { return EventText(e); }, event);
}

std::string HandleName(WindowId id) { return Named("win", static_cast<std::uint32_t>(id), "none"); }
std::string HandleName(DcId id) { return Named("dc", static_cast<std::uint32_t>(id), "none"); }
std::string HandleName(PenId id) { return Named("pen", static_cast<std::uint32_t>(id), "stock"); }
std::string HandleName(BrushId id) {
  return Named("brush", static_cast<std::uint32_t>(id), "stock");
}
std::string HandleName(FontId id) { return Named("font", static_cast<std::uint32_t>(id), "none"); }
std::string HandleName(IconId id) { return Named("icon", static_cast<std::uint32_t>(id), "none"); }

void PrintTo(const Call& call, std::ostream* os) { *os << Describe(call); }

}  // namespace sys::record
