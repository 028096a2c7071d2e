/*
 * Turns recorded calls and events into single lines of text for test output. Describe visits the
 * variant and picks the Text or EventText overload for the struct it holds; that overload feeds
 * the fields to a Line, which formats each value through the overloaded Put functions. The Text
 * overloads are generated from the call list, while the EventText ones are written by hand. A Put
 * for a type of namespace sys must be declared above the templates that use it, since
 * argument-dependent lookup does not search sys::record.
 */
#include "system/record/Calls.h"

#include <cstdio>
#include <sstream>
#include <string_view>

namespace sys::record {

namespace {

// Color is only an alias of std::uint32_t, so a bare colour would pick the decimal overload;
// wrapping it in Hex selects the hexadecimal one.
struct Hex {
  Color Value;
};

// Named("pen", 2, "stock") gives pen2, and id 0 gives stock.
std::string Named(std::string_view kind, std::uint32_t id, std::string_view zero) {
  return id == 0 ? std::string(zero) : std::string(kind) + std::to_string(id);
}

// Also takes bool and std::uint8_t values, which promote to int and so print as numbers.
void Put(std::ostream& os, int value) { os << value; }
void Put(std::ostream& os, std::size_t value) { os << value; }
void Put(std::ostream& os, std::uint32_t value) { os << value; }
void Put(std::ostream& os, Hex colour) {
  char text[16];
  // Pads to six digits, so red prints as 0x0000FF; a value with the top byte set prints all eight
  // digits and still fits the buffer.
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

// Quotes and escapes the text so that it stays on one line: a tab becomes \x09. Bytes from 0x80 up
// pass through unchanged, which keeps UTF-8 readable.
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
  // Reached only by a value with no enumerator: 5 prints as SysColor(5).
  os << "SysColor(" << static_cast<int>(which) << ')';
}

void Put(std::ostream& os, ShowCmd how) {
  os << (how == ShowCmd::Hide ? "Hide" : how == ShowCmd::Normal ? "Normal" : "Minimize");
}

void Put(std::ostream& os, const LogPen& pen) {
  // PenStyle has a single value, so the style is written as a literal.
  os << "{Solid, " << pen.Width << ", ";
  Put(os, Hex{pen.Colour});
  os << '}';
}

void Put(std::ostream& os, const LogBrush& brush) {
  // The colour of a clear brush is left out, so two clear brushes that compare unequal by colour
  // print alike.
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
  // Only the styles that are set appear: {"Sans", -13, bold}.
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

void Put(std::ostream& os, const FontText& text) {
  Put(os, text.Font);
  os << ' ';
  Put(os, text.Text);
}

void Put(std::ostream& os, const MissingGlyph& glyph) {
  Put(os, glyph.Character);
  os << " in ";
  Put(os, glyph.Face);
}

template <class T>
void Put(std::ostream& os, const std::vector<T>& items) {
  os << '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) os << ", ";
    Put(os, items[i]);
  }
  os << ']';
}

void Put(std::ostream& os, const std::optional<Event>& event) {
  os << (event ? Describe(*event) : "no event");
}

// Builds `Name(arg, arg)` and `Name(arg) -> result`: the name, then each
// argument, then the result if there is one.
class Line {
 public:
  template <class... Args>
  explicit Line(std::string_view name, const Args&... args) {
    out_ << name << '(';
    (Arg(args), ...);
  }
  template <class T>
  void Arg(const T& value) {
    if (!first_) out_ << ", ";
    first_ = false;
    Put(out_, value);
  }
  template <class T>
  void Result(const T& result) {
    Close();
    out_ << " -> ";
    Put(out_, result);
  }
  // Closes the list if Result has not done so; a call without arguments or result gives Name().
  operator std::string() {  // NOLINT: implicit on purpose
    Close();
    return out_.str();
  }

 private:
  void Close() {
    if (closed_) return;
    out_ << ')';
    closed_ = true;
  }
  std::ostringstream out_;
  bool first_ = true;
  bool closed_ = false;
};

// Text(const Name& c) for every call of system/SystemCalls.def: its fields
// in the order listed, the result after an arrow.
#define SYS_CALL(Returns, Name, Params, Args, Fields) \
  std::string Text(const Name& c) {                   \
    Line line(#Name);                                 \
    (void)c;                                          \
    Fields; /* NOLINT(bugprone-macro-parentheses) */  \
    return line;                                      \
  }
// These expand inside Text, where line and c are its locals. The fields run in list order, so a
// result has to be listed after the arguments.
#define SYS_ARG(Type, Field) line.Arg(c.Field);
#define SYS_COLOUR(Field) line.Arg(Hex{c.Field});
#define SYS_RESULT(Type) line.Result(c.Result);
#define SYS_COLOUR_RESULT line.Result(Hex{c.Result});
#include "system/SystemCalls.def"

std::string EventText(const ExposeEvent& e) { return Line("Expose", e.Window, e.Area); }
std::string EventText(const PointerEvent& e) {
  // Indexed by the enumerator's value: the names must keep the order of PointerAction, with one
  // for each enumerator.
  static constexpr const char* kActions[] = {"Press", "Release", "Motion", "Leave"};
  // A std::string because a const char* converts equally well to std::string_view and std::string,
  // which makes Put ambiguous. The word therefore prints in quotes: Pointer(win1, "Press", (3, 4),
  // 1, 0).
  const std::string action = kActions[static_cast<int>(e.Action)];
  return Line("Pointer", e.Window, action, e.Where, e.Button, static_cast<int>(e.Modifiers));
}
std::string EventText(const KeyEvent& e) {
  // Same rule as kActions: one name per Key enumerator, in order.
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
  // An alternative added to Event needs its own EventText above, or this does not compile.
  return std::visit([](const auto& e) { return EventText(e); }, event);
}

std::string HandleName(WindowId id) { return Named("win", static_cast<std::uint32_t>(id), "none"); }
std::string HandleName(DcId id) { return Named("dc", static_cast<std::uint32_t>(id), "none"); }
// Zero reads stock for pens and brushes, where it selects the device context's own object, and
// none for the other handles.
std::string HandleName(PenId id) { return Named("pen", static_cast<std::uint32_t>(id), "stock"); }
std::string HandleName(BrushId id) {
  return Named("brush", static_cast<std::uint32_t>(id), "stock");
}
std::string HandleName(FontId id) { return Named("font", static_cast<std::uint32_t>(id), "none"); }
std::string HandleName(IconId id) { return Named("icon", static_cast<std::uint32_t>(id), "none"); }

void PrintTo(const Call& call, std::ostream* os) { *os << Describe(call); }

}  // namespace sys::record
