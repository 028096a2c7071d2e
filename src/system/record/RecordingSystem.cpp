// The recording fake: screen values, windows, icons, events and time, and
// the helpers tests read with. Contexts, pens, brushes, drawing and text are
// in RecordingDrawing.cpp.
#include "system/record/RecordingSystem.h"

#include <sstream>
#include <stdexcept>

#include "system/record/Model.h"

namespace sys::record {

namespace {

// Appends one kind to the list, or nothing when none are live. With win1, win2 and pen3 live, the
// first call writes "windows: win1, win2" and the one for pens adds "; pens: pen3".
template <class Id, class State>
void ListLive(std::ostringstream& out, std::string_view kind, const HandleTable<Id, State>& table) {
  if (table.Empty()) return;
  // A position above 0 means an earlier kind has written something, so kinds without live handles
  // leave no stray separator.
  if (out.tellp() > 0) out << "; ";
  out << kind << ": ";
  bool first = true;
  table.ForEach([&](Id id, const State& /*state*/) {
    out << (first ? "" : ", ") << HandleName(id);
    first = false;
  });
}

const char* KindName(WindowState::Kinds kind) {
  switch (kind) {
    case WindowState::Kinds::App:
      return "the application window";
    case WindowState::Kinds::Top:
      return "a top-level window";
    case WindowState::Kinds::Child:
      return "a child window";
  }
  // Reached only if the value is none of the enumerators; the switch has no default.
  return "a window";
}

// Being at namespace scope, the list's backing array lasts for the whole program, so it can be
// passed around freely.
constexpr std::initializer_list<WindowState::Kinds> kAnyWindow = {
    WindowState::Kinds::App, WindowState::Kinds::Top, WindowState::Kinds::Child};

}  // namespace

// The counter lives inside the lambda, so each fake starts at 1000 whatever other tests have done.
RecordingSystem::RecordingSystem()
    : Tick([next = std::uint32_t{1000}]() mutable { return next++; }) {}

std::vector<Call> RecordingSystem::Since(std::size_t mark) const {
  // A mark can lie beyond the end if Clear was called after Mark. Stepping an iterator that far
  // would be undefined, so the answer is empty.
  if (mark >= Calls.size()) return {};
  return {Calls.begin() + static_cast<std::ptrdiff_t>(mark), Calls.end()};
}

std::string RecordingSystem::LiveObjects() const {
  std::ostringstream out;
  // The kinds come in a fixed order, so a test can compare the whole string.
  ListLive(out, "windows", windows_);
  ListLive(out, "dcs", dcs_);
  ListLive(out, "pens", pens_);
  ListLive(out, "brushes", brushes_);
  ListLive(out, "fonts", fonts_);
  ListLive(out, "icons", icons_);
  return out.str();
}

const WindowState* RecordingSystem::Window(WindowId window) const { return windows_.Find(window); }

const DcState* RecordingSystem::Dc(DcId dc) const { return dcs_.Find(dc); }

// Prefixes the problem with the call recorded last, so each method must call Record before it
// checks anything. With no call recorded, back() would be undefined. An empty problem is dropped
// first, which lets callers pass the result of Problem straight in.
void RecordingSystem::Violation(const std::string& problem) {
  if (problem.empty()) return;
  Violations.push_back(Describe(Calls.back()) + ": " + problem);
}

// Liveness is checked before kind, because a dead window has no state to read the kind from. At
// most one violation results, and a nullptr tells the caller to leave the window state alone.
WindowState* RecordingSystem::UsableWindow(WindowId window,
                                           std::initializer_list<WindowState::Kinds> kinds,
                                           const char* needs) {
  WindowState* state = windows_.Find(window);
  if (state == nullptr) {
    Violation(Problem(windows_, window, "destroyed"));
    return nullptr;
  }
  if (std::find(kinds.begin(), kinds.end(), state->Kind) == kinds.end()) {
    // For a child window given to SetWindowPos this reads "win2 is a child window, not a top-level
    // window".
    Violation(HandleName(window) + " is " + KindName(state->Kind) + ", not " + needs);
    return nullptr;
  }
  return state;
}

// --- screen and system values ------------------------------------------------

int RecordingSystem::GetScreenPixelsPerInch() {
  Record(record::GetScreenPixelsPerInch{PixelsPerInch});
  return PixelsPerInch;
}

Size RecordingSystem::GetScreenSize() {
  Record(record::GetScreenSize{Screen});
  return Screen;
}

Color RecordingSystem::GetSysColor(SysColor which) {
  const Color colour = ModelSysColor(which);
  Record(record::GetSysColor{which, colour});
  return colour;
}

// --- windows -------------------------------------------------------------------

WindowId RecordingSystem::CreateAppWindow(std::string_view title) {
  const WindowId id =
      windows_.Add(WindowState{.Kind = WindowState::Kinds::App, .Text = std::string(title)});
  Record(record::CreateAppWindow{std::string(title), id});
  return id;
}

WindowId RecordingSystem::CreateTopWindow(const TopWindowParams& params) {
  // The window is added before the owner is checked, so the caller gets a live handle even when
  // the owner is bad.
  const WindowId id = windows_.Add(WindowState{.Kind = WindowState::Kinds::Top,
                                               .Parent = params.Owner,
                                               .Text = params.Caption,
                                               .Outer = params.Position,
                                               .Client = params.ClientSize,
                                               .Background = params.Background});
  Record(record::CreateTopWindow{params, id});
  // Having no owner is allowed, so None is let through; any other owner must be live.
  if (params.Owner != WindowId::None && !windows_.IsLive(params.Owner)) {
    Violation("owner " + Problem(windows_, params.Owner, "destroyed"));
  }
  return id;
}

WindowId RecordingSystem::CreateChildWindow(WindowId parent, const Rect& bounds, Color background) {
  const WindowId id = windows_.Add(WindowState{.Kind = WindowState::Kinds::Child,
                                               .Parent = parent,
                                               .Bounds = bounds,
                                               .Background = background});
  Record(record::CreateChildWindow{parent, bounds, background, id});
  // Unlike an owner, a parent is required, so there is no exemption for None here.
  if (!windows_.IsLive(parent)) {
    // The prefix tells which argument is meant, as in "parent win1 was already destroyed".
    Violation("parent " + Problem(windows_, parent, "destroyed"));
  }
  return id;
}

void RecordingSystem::DestroyWindow(WindowId window) {
  Record(record::DestroyWindow{window});
  if (UsableWindow(window, kAnyWindow, "a window") == nullptr) return;
  DestroyWithChildren(window);
}

// Like the platform, destroying a window destroys its child windows too. A
// context still held on any of them is a fault of the caller.
void RecordingSystem::DestroyWithChildren(WindowId window) {
  // The whole tree is torn down under one recorded call, so a context held on a grandchild is
  // reported against the DestroyWindow of the outermost window. The context is not released here:
  // it stays live and is listed by LiveObjects until ReleaseDC.
  dcs_.ForEach([&](DcId dc, const DcState& state) {
    if (state.Window == window) {
      Violation(HandleName(dc) + " of " + HandleName(window) + " is still held");
    }
  });
  // Children are gathered first and destroyed afterwards, because destroying one removes it from
  // the table that ForEach is walking.
  std::vector<WindowId> children;
  windows_.ForEach([&](WindowId id, const WindowState& state) {
    // Parent also holds the owner of a top-level window, so the kind must be tested too; owned
    // top-level windows survive their owner here.
    if (state.Kind == WindowState::Kinds::Child && state.Parent == window) children.push_back(id);
  });
  // Children go before the window itself, each taking its own children with it.
  for (const WindowId child : children) DestroyWithChildren(child);
  windows_.Remove(window);
}

void RecordingSystem::SetWindowText(WindowId window, std::string_view utf8) {
  Record(record::SetWindowText{window, std::string(utf8)});
  if (WindowState* state = UsableWindow(window, kAnyWindow, "a window")) {
    state->Text = std::string(utf8);
  }
}

void RecordingSystem::SetWindowIcon(WindowId window, IconId icon) {
  Record(record::SetWindowIcon{window, icon});
  WindowState* state = UsableWindow(window, kAnyWindow, "a window");
  // The window has been checked by now, so a bad window and a bad icon are both reported. None is
  // accepted and takes the icon away, while a dead icon leaves the earlier one in place.
  if (icon != IconId::None && !icons_.IsLive(icon)) {
    Violation(Problem(icons_, icon, "destroyed"));
  } else if (state != nullptr) {
    state->Icon = icon;
  }
}

void RecordingSystem::SetWindowBackground(WindowId window, Color colour) {
  Record(record::SetWindowBackground{window, colour});
  if (WindowState* state = UsableWindow(window, kAnyWindow, "a window")) {
    state->Background = colour;
  }
}

void RecordingSystem::ShowWindow(WindowId window, ShowCmd how) {
  Record(record::ShowWindow{window, how});
  if (WindowState* state = UsableWindow(window, kAnyWindow, "a window")) state->Show = how;
}

void RecordingSystem::SetForegroundWindow(WindowId window) {
  Record(record::SetForegroundWindow{window});
  // Only the check matters: the fake does not remember which window is in front.
  UsableWindow(window, {WindowState::Kinds::Top}, "a top-level window");
}

void RecordingSystem::SetWindowPos(WindowId window, Point outer) {
  Record(record::SetWindowPos{window, outer});
  // The application window is refused here as well as child windows, and a refused call leaves the
  // position unchanged.
  if (WindowState* state = UsableWindow(window, {WindowState::Kinds::Top}, "a top-level window")) {
    state->Outer = outer;
  }
}

void RecordingSystem::SetClientSize(WindowId window, Size client) {
  Record(record::SetClientSize{window, client});
  if (WindowState* state = UsableWindow(window, {WindowState::Kinds::Top}, "a top-level window")) {
    state->Client = client;
  }
}

void RecordingSystem::MoveChildWindow(WindowId window, const Rect& bounds) {
  Record(record::MoveChildWindow{window, bounds});
  if (WindowState* state = UsableWindow(window, {WindowState::Kinds::Child}, "a child window")) {
    state->Bounds = bounds;
  }
}

// --- icons ---------------------------------------------------------------------

IconId RecordingSystem::LoadIcon(std::string_view name, std::string_view xpm) {
  // The mark may stand anywhere in the text; nothing else about the image is checked.
  if (xpm.find("/* XPM */") == std::string_view::npos) {
    // The refused call is recorded before the throw, with None as its handle, so a test can still
    // see the attempt. No handle is used up. Only the size of the image is kept, not its text.
    Record(record::LoadIcon{std::string(name), xpm.size(), IconId::None});
    throw SystemError("icon \"" + std::string(name) + "\" is not an XPM image");
  }
  const IconId id = icons_.Add();
  Record(record::LoadIcon{std::string(name), xpm.size(), id});
  return id;
}

void RecordingSystem::DestroyIcon(IconId icon) {
  Record(record::DestroyIcon{icon});
  // Checked before the removal; afterwards even a correct call would look like a second destroy.
  Violation(Problem(icons_, icon, "destroyed"));
  icons_.Remove(icon);
}

// --- events --------------------------------------------------------------------

bool RecordingSystem::PeekEvent(Event& out) {
  if (events_.empty()) {
    // A record without an event marks a peek that found nothing; the caller's event is left as it
    // was.
    Record(record::PeekEvent{});
    return false;
  }
  // Copied out before the pop, which destroys the queued event.
  out = events_.front();
  events_.pop_front();
  Record(record::PeekEvent{out});
  return true;
}

void RecordingSystem::WaitEvent() {
  // Recorded before the hook runs, so calls that OnWait makes on the fake appear after this one.
  Record(record::WaitEvent{});
  if (events_.empty() && OnWait) OnWait();
  // The queue is looked at again because the hook may have filled it. Events stay queued for
  // PeekEvent to fetch.
  if (events_.empty()) throw std::logic_error("WaitEvent with an empty event queue");
}

// --- time ----------------------------------------------------------------------

std::uint32_t RecordingSystem::GetTickCount() {
  // A test that replaces Tick must give it a callable: calling an empty std::function throws
  // std::bad_function_call, and nothing would be recorded.
  const std::uint32_t now = Tick();
  Record(record::GetTickCount{now});
  return now;
}

}  // namespace sys::record
