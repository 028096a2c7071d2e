// The X11 implementation of sys::System and sys::Probe. One class, its
// members defined in one file per concern:
//   Backend.cpp        opening, closing, screen values
//   Windows.cpp        creating and destroying windows, names, hints
//   WindowManager.cpp  showing, focus, moves
//   Frame.cpp          a manager's frame, its extents, the outer corner
//   MoveAnswers.cpp    how a manager answered a move; reading the position back
//   Visibility.cpp     whether a window is mapped and uncovered
//   WindowLoss.cpp     a window destroyed by another client; the health record
//   ManagerChanges.cpp a window manager that starts, stops or is replaced
//   Events.cpp         the event queue and translation
//   KeyRepeat.cpp      a held key's auto-repeat told from presses
//   DeviceContext.cpp  contexts, pens, brushes, clipping
//   Drawing.cpp        the drawing calls
//   Text.cpp           fonts and text (Xft, fontconfig)
//   Glyphs.cpp         characters no font has
//   Icon.cpp           icons (libXpm, _NET_WM_ICON)
//   Tick.cpp           the millisecond tick
//   DisplayInfo.cpp    what the backend runs on: server, screen, manager, font file
//   ServerWait.cpp     the timed interval's waits (spin, then block)
//
// Not done: colormapped visuals (the display must have a TrueColor default
// visual), pen styles other than solid, underlined or italic text beyond
// what fontconfig's match gives.
#pragma once

// clang-format off
#include "system/x11/X11Display.h"  // first: before Xlib defines None
// clang-format on

#include <X11/Xft/Xft.h>
#include <X11/xpm.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/x11/FontOwners.h"
#include "system/x11/HandleTable.h"
#include "system/x11/HeldKeys.h"

namespace sys::x11 {

enum class WindowRole : std::uint8_t { App, Main, Dialog, Child };

// _NET_FRAME_EXTENTS: how far the manager's frame reaches out of the client.
struct FrameExtents {
  int Left = 0;
  int Right = 0;
  int Top = 0;
  int Bottom = 0;
};

struct WindowRecord {
  ::Window Xid = 0;
  WindowRole Role = WindowRole::Child;
  WindowId Parent{};     // a child's parent window
  ::Window Group = 0;    // WM_HINTS window_group
  ::Window XParent = 0;  // the X parent: root, or a manager's frame
  bool MinimizeBox = true;
  bool Shown = false;        // the caller's last ShowWindow: visible or minimized
  bool Managed = false;      // mapped through a window manager and not withdrawn
  bool Iconic = false;       // last state reported by WM_STATE
  bool EmptyBounds = false;  // a child hidden by an empty rectangle
  int InitialState = NormalState;
  Point Outer;  // top-level: outer frame corner, screen pixels
  Size Client;
  FrameExtents Frame;
  IconId Icon{};
  // Added to the position a move asks for, so that the frame's corner lands
  // where the caller wants it (a manager without EWMH that puts its frame's
  // inside there: its border width). See SetWindowPos.
  Point MoveBias;
  // False once a move went unanswered or was refused: the next moves do not
  // wait for the manager, until the event queue is read again (a run ends),
  // a move is found carried out or a late answer comes in.
  bool AwaitMoves = true;
  // True from a move the manager did not answer at its target until one it
  // does: its next waits have the short bound (MoveAnswers.cpp).
  bool MoveLeftUnconfirmed = false;
  // The moves of this run counted in Health::MovesNotCarriedOut: a late
  // answer at one's target takes it back (MoveAnswers.cpp).
  struct DoubtedMove {
    Point Target;
    unsigned long Request = 0;
    bool Counted = true;
  };
  std::vector<DoubtedMove> Doubted;
  // As the server last reported them (events handled or still queued).
  bool Mapped = false;
  int Visibility = VisibilityFullyObscured;
  // Destroyed by another client; no more requests name it.
  bool Lost = false;
};

struct PenRecord {
  LogPen Pen;
  unsigned long Pixel = 0;
  int Selected = 0;  // how many contexts have it selected
};

struct BrushRecord {
  LogBrush Brush;
  unsigned long Pixel = 0;
  int Selected = 0;
};

// A pen GC's values: what the selection wants, or what the GC holds.
struct PenGcState {
  unsigned long Pixel = 0;
  int LineWidth = 0;
  int CapStyle = CapNotLast;
};

struct DcRecord {
  WindowId Window{};
  ::Window Drawable = 0;
  GC PenGc = nullptr;
  GC BrushGc = nullptr;
  GC FillGc = nullptr;
  PenId Pen{};
  BrushId Brush{};
  // The selection's values and the GCs' own: a selection only sets the
  // wanted values; a drawing call sends what differs (see PenGcOf).
  PenGcState PenWanted;
  PenGcState PenHeld;
  unsigned long BrushWanted = 0;
  unsigned long BrushHeld = 0;
  unsigned long FillPixel = 0;
  Point Current;
  std::vector<XRectangle> Clip;  // empty with Clipped false: no clip
  bool Clipped = false;
  XftDraw* Text = nullptr;  // made by the first TextOut
  // The RENDER picture Text draws through, once the first TextOut made it
  // (0 before): the server frees it with the window.
  XID TextPicture = 0;
};

// A shape's box as X takes it: one less wide and tall than the platform's.
struct Box {
  int X = 0;
  int Y = 0;
  unsigned Width = 0;
  unsigned Height = 0;
};

struct IconRecord {
  std::vector<long> NetWmIcon;  // width, height, then ARGB rows
  Pixmap Image = 0;
  Pixmap Mask = 0;
};

class Backend final : public ProbedSystem {
 public:
  Backend(const char* displayName, const ServerLoss& serverLoss, FirstErrorSink firstError);
  ~Backend() override;

  // Every call of sys::System, each defined in the file of its concern.
#include "system/SystemOverrides.def"

  // sys::Probe
  Health GetHealth() override;
  bool IsFullyVisible(WindowId window) override;
  DisplayInfo GetDisplayInfo() override;
  std::string GetFontFile(FontId font) override;
  ClientPixels ReadClientArea(WindowId window) override;

 private:
  Display* X() const { return display_.Get(); }
  const Atoms& A() const { return display_.KnownAtoms(); }
  WindowRecord& WindowOf(WindowId id) { return windows_.Get(id, "unknown window handle"); }
  WindowRecord& TopLevel(WindowId id);
  DcRecord& DcOf(DcId id) { return dcs_.Get(id, "unknown device context handle"); }
  WindowId Track(const WindowRecord& record);

  // Windows.cpp
  ::Window MakeXWindow(::Window parent, const Rect& box, Color background, long events);
  void SetIdentity(::Window xid);
  void SetNames(::Window xid, std::string_view utf8);
  void ApplyWmHints(const WindowRecord& window);
  void ApplyNormalHints(const WindowRecord& window);
  void ApplyMotifHints(const WindowRecord& window);
  void ApplyIconProperty(const WindowRecord& window);
  void ForgetWindowTree(WindowId id);
  void FreeDc(DcRecord& dc);
  GC FillGcOf(DcRecord& dc);

  // WindowManager.cpp
  void ShowTopWindow(WindowRecord& window, ShowCmd how);
  void MapAndWait(WindowRecord& window);
  void SetFocusIfViewable(::Window xid, int revertTo, Time time);
  // The time of the last event from the server, or before there is one a
  // time got from it (ICCCM 2.1); CurrentTime if it does not answer.
  Time UserActionTime(WindowRecord& window);
  // Takes the window's own ConfigureNotify events (others stay queued, in
  // order), keeping its outer position current, and hands each to `done`
  // until it returns true or `timeoutMs` passes.
  void AwaitConfigure(WindowRecord& window, const std::function<bool(const XConfigureEvent&)>& done,
                      int timeoutMs);
  // Whether the window's moves go through a manager: one that announces
  // itself (EWMH), or one that reparented it into a frame.
  bool IsManaged(const WindowRecord& window);
  bool WaitForEvents(const std::function<bool(const XEvent&)>& wanted,
                     const std::function<bool(const XEvent&)>& done, int timeoutMs);

  // Frame.cpp
  // Whether the manager lists _NET_FRAME_EXTENTS in _NET_SUPPORTED.
  bool ManagerSetsFrameExtents();
  bool ReadFrameExtents(WindowRecord& window);  // false: the manager has not set them
  // A manager without EWMH: whether it framed the window (its X parent),
  // and the move bias its frame's border asks for.
  void NoteReparenting(WindowRecord& window);
  // Frame from the frame window's geometry; returns the frame's border width.
  int MeasureFrame(WindowRecord& window);
  // The client's position on the root (one round trip), or nothing when the
  // window is gone.
  std::optional<Point> ClientOnRoot(::Window xid);
  // The outer corner of a window whose client is at `client` on the root:
  // the frame's corner when a frame holds it, by Frame. No request.
  Point OuterCorner(const WindowRecord& window, Point client) const;
  // Outer from the server (one round trip); false: the window is gone.
  bool ReadOuterCorner(WindowRecord& window);
  // Outer as a ConfigureNotify of the window tells it (a round trip only for
  // the server's own notice of a framed window).
  Point OuterFromConfigure(const WindowRecord& window, const XConfigureEvent& configure);

  // MoveAnswers.cpp
  // Late: an answer to a move of this run already counted as not carried out.
  enum class MoveAnswer : std::uint8_t { Confirmed, Refused, Unanswered, Late };
  // `from`: where the window was before the move.
  void ConfirmMove(WindowRecord& window, Point from, Point target, unsigned long request);
  MoveAnswer AwaitMoveAnswer(WindowRecord& window, Point from, Point target, unsigned long request,
                             int timeoutMs);
  // Frame and Outer from the server (a round trip or two); false: the
  // window is gone.
  bool ReadBackOuter(WindowRecord& window);
  void NoteMoveAnswered(WindowRecord& window);
  // Whether Outer, as the server reported it after `serial`, is where one of
  // the window's doubted moves asked it to be; `takeBack`: that move is then
  // no longer counted.
  bool MatchesDoubtedMove(WindowRecord& window, unsigned long serial, bool takeBack);
  void ResumeAwaitingMoves();

  // Visibility.cpp
  void NoteMapping(WindowRecord& window, const XEvent& event);
  void NoteQueuedMapping();

  // WindowLoss.cpp
  // Whether `xid` is one of our live windows; if so, records its top-level
  // window as lost (Health::WindowLost, and a WindowLostEvent for the next
  // PeekEvent). Makes no Xlib call: the error handler calls it.
  bool ClaimLostWindow(::Window xid);
  // The next loss not yet reported as an event; false when there is none.
  bool TakeLossEvent(Event& out);
  // Whether a protocol error is news of such a loss (an error about one of
  // our live windows, or about a picture the server freed with one); if so,
  // claims it as above. Makes no Xlib call.
  bool ClaimLossError(const XErrorEvent& error);
  // The window a context's text picture or GC (live, or released a moment
  // ago) was made on; 0 when `resource` is none of those. No Xlib call.
  ::Window ContextWindowOf(XID resource);
  // Keeps the window a released context's text picture or GC was on, for
  // an error about it that arrives after the release.
  void RememberFreed(XID resource, ::Window window);
  // A DestroyNotify of one of our live windows: another client did it
  // (ours are forgotten before they are destroyed).
  bool IsLossEvent(const XEvent& event) const;
  // Acts on a loss already queued, before the events ahead of it are
  // dispatched: those (an unmap's focus change, say) would have the program
  // draw on a window the server no longer has.
  void NoteQueuedLoss();
  // WaitForEvents that also takes the DestroyNotify of `xid`; its loss ends
  // the wait (false).
  bool WaitForEventsOrLoss(::Window xid, const std::function<bool(const XEvent&)>& wanted,
                           const std::function<bool(const XEvent&)>& done, int timeoutMs);
  // Frees what the backend holds for a lost window, whose server side is
  // gone, without naming it in a request.
  void ForgetLostWindow(WindowId id);

  // ManagerChanges.cpp
  // An event that tells what a queued one is, to count it once.
  using ManagerSign = std::tuple<int, unsigned long, ::Window, unsigned long, unsigned long>;
  bool IsManagerChange(const XEvent& event);
  static ManagerSign SignOf(const XEvent& event);
  // Counts a dispatched event that tells of a manager's change.
  void NoteManagerChange(const XEvent& event);
  // Counts those still queued, taking none off the queue; no request.
  void NoteQueuedManagerChanges();

  // Exposures.cpp
  // Counts an Expose of one of our windows once, dispatched or still
  // queued (NoteQueuedExposures, no request).
  void NoteExposure(const XEvent& event);
  void NoteQueuedExposures();

  // Events.cpp
  // Keeps the time of the latest event that carries one (input, a property
  // change): the time of the user action behind what we ask of the manager.
  void NoteEventTime(const XEvent& event);
  bool Translate(const XEvent& event, Event& out);
  bool TranslateProperty(WindowId id, WindowRecord& window, const XPropertyEvent& property,
                         Event& out);
  void NoteStructure(WindowRecord& window, const XEvent& event);
  // KeyRepeat.cpp: a key event that is auto-repeat, not the user's press or
  // release.
  bool IsRepeat(const XKeyEvent& key);
  bool RepeatPressQueued(const XKeyEvent& release);

  // DeviceContext.cpp
  PenRecord& PenOf(PenId id);
  BrushRecord& BrushOf(BrushId id);
  GC PenGcOf(DcRecord& dc);
  GC BrushGcOf(DcRecord& dc);

  // Drawing.cpp
  bool DrawThinLineBox(DcRecord& dc, const Box& box);

  // DisplayInfo.cpp
  std::string WindowManagerName();     // empty: none runs
  std::string AnnouncedManagerName();  // empty: none announces itself
  int AnnouncedManagerPid();           // _NET_WM_PID of its check window; 0: not given

  // Text.cpp
  // The font fontconfig picks for `font`, or null.
  OwnedPattern MatchFont(const LogFont& font);
  XftFont* FontOf(FontId id, const char* call) { return fonts_.Get(id, call).get(); }
  XftDraw* TextDraw(DcRecord& dc);
  XftColor TextColour(Color colour) const;

  // First: the connection outlives every record that holds its resources.
  X11Display display_;
  HandleTable<WindowId, WindowRecord> windows_;
  std::unordered_map<::Window, WindowId> byXid_;
  HandleTable<DcId, DcRecord> dcs_;
  HandleTable<PenId, PenRecord> pens_;
  HandleTable<BrushId, BrushRecord> brushes_;
  HandleTable<FontId, OwnedFont> fonts_;
  HandleTable<IconId, IconRecord> icons_;
  PenRecord stockPen_;
  BrushRecord stockBrush_;
  std::string hostName_;
  HeldKeys heldKeys_;
  bool detectableRepeat_ = false;  // the server sends no release for a repeat
  Health health_;
  // Top-level windows (or the leader) lost and not yet reported as events.
  std::vector<WindowId> unreportedLosses_;
  // The last text pictures and GCs released, with their windows: a paint's
  // errors come back after its context is released, when the window was
  // destroyed meanwhile. A few contexts' worth suffice: only the requests in
  // flight matter.
  std::array<std::pair<XID, ::Window>, 32> freedResources_{};
  std::size_t nextFreed_ = 0;
  // Manager changes counted while still queued, not yet dispatched.
  std::multiset<ManagerSign> notedManagerSigns_;
  unsigned long lastExposureSerial_ = 0;  // of the last Expose counted
  bool movesUnanswered_ = false;          // some window's AwaitMoves is false or Doubted not empty
  Time lastEventTime_ = CurrentTime;      // see NoteEventTime
};

}  // namespace sys::x11
