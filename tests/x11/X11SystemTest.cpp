// The X11 backend's connection, screen values, fonts, icons and resource
// hygiene, against a private Xvfb.
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "X11BackendFixture.h"

// Xlib last: its macros would clash with gtest's and the system layer's names.
#include <X11/Xlib.h>
#include <signal.h>

namespace kolmira_x11_test {
namespace {

::testing::AssertionResult Mentions(const std::exception& error, const std::string& part) {
  // Looks for the part anywhere in the text, so a test pins the words that matter and leaves the
  // rest of the message free.
  if (std::string(error.what()).find(part) != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << error.what() << "\" does not mention " << part;
}

TEST(X11OpenTest, AFailedOpenNamesTheDisplayTried) {
  try {
    OpenBackend(":4093");
    FAIL() << "opened a display that does not exist";
  } catch (const sys::SystemError& error) {
    EXPECT_TRUE(Mentions(error, "cannot open display \":4093\""));
  }

  // getenv points into the environment, which unsetenv may change: the value is copied first, and
  // the pointer serves afterwards only to tell whether DISPLAY was set at all.
  const char* saved = std::getenv("DISPLAY");
  const std::string previous = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  try {
    sys::x11::OpenX11System(nullptr, {.ExitStatus = 1, .Message = {}}, {});
    // ADD_FAILURE and not FAIL: FAIL returns from the test at once, and DISPLAY would stay unset
    // for the tests that follow in this process.
    ADD_FAILURE() << "opened a display without DISPLAY";
  } catch (const sys::SystemError& error) {
    EXPECT_TRUE(Mentions(error, "(DISPLAY is not set)"));
  }
  if (saved != nullptr) setenv("DISPLAY", previous.c_str(), 1);
}

// Opens two backends on `display`, the first to end quietly with 0 on
// losing its server, the second with 7 and a line; then has the server
// close connection `killed` (0 or 1) and uses it. Never returns.
[[noreturn]] void KillOneOfTwoConnections(const std::string& display, int killed) {
  // Both connections are open before either is killed. If the choice were kept once per process,
  // the second opener's would replace the first's, and killing connection 0 would end with 7
  // instead of 0.
  std::unique_ptr<sys::System> systems[2];
  systems[0] = sys::x11::OpenX11System(display.c_str(), {.ExitStatus = 0, .Message = {}}, {});
  systems[1] =
      sys::x11::OpenX11System(display.c_str(), {.ExitStatus = 7, .Message = "second lost"}, {});
  const std::string title = "killed " + std::to_string(killed);
  systems[killed]->CreateAppWindow(title);
  // A round trip: the window has to exist on the server before another client can look for it. It
  // is never shown, hence viewableOnly = false below.
  systems[killed]->GetTickCount();
  testx::XClient client(display);
  const auto app = client.FindWindows({.title = title, .viewableOnly = false});
  // 4 means the window was not found and 3, at the end, that the process outlived its connection;
  // neither can be mistaken for the expected 0 or 7.
  if (app.size() != 1) std::exit(4);
  // XKillClient closes the connection of whichever client created the given window, so the title
  // found above decides which of the two backends is hit.
  XKillClient(client.Raw(), app[0]);
  // The kill must have been carried out before the backend is used again; otherwise its round trip
  // could still be answered and the process would go on to exit with 3.
  client.Sync();
  systems[killed]->GetTickCount();
  std::exit(3);
}

// A broken connection (here the server closes it: xkill) ends the process
// at once, with the status and the line its opener chose for that
// connection: two backends of one process, each its own. (Signals are the
// program's: the backend leaves them alone.)
TEST(X11OpenTest, ALostConnectionEndsTheProcessAsItsOpenerChose) {
  testx::XServer server(false);
  const std::string display = server.Display();
  // The statement runs in a child process, so the signal ends that one and not the test program. A
  // backend that caught or ignored SIGTERM would let it reach exit(3).
  EXPECT_EXIT(
      {
        auto system = OpenBackend(display);
        raise(SIGTERM);
        std::exit(3);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  for (const int killed : {0, 1}) {
    SCOPED_TRACE(killed);
    // The patterns are anchored at both ends: connection 0 must print nothing at all, connection 1
    // its one line and nothing more, so an additional message from Xlib would fail the test too.
    EXPECT_EXIT(KillOneOfTwoConnections(display, killed),
                ::testing::ExitedWithCode(killed == 0 ? 0 : 7),
                killed == 0 ? "^$" : "^second lost\n$");
  }
}

TEST(X11OpenTest, PixelsPerInchComeFromXftDpiElse96) {
  testx::XServer plain(false);
  // The backend is a temporary, closed at the end of this statement while its server still runs.
  EXPECT_EQ(OpenBackend(plain.Display())->GetScreenPixelsPerInch(), 96)
      << "not the server's physical size either";
  testx::XServer large(false, "Xft.dpi: 120\n");
  EXPECT_EQ(OpenBackend(large.Display())->GetScreenPixelsPerInch(), 120);
}

using SystemTest = BackendTest<false>;

TEST_F(SystemTest, TheDesignFaceGetsItsStandInAtTheDesignHeight) {
  struct Case {
    sys::LogFont font;
    int height;
  };
  // The sign of the height makes no difference to the result: -12 gives a height of 12, and 16
  // gives 16. A family that does not exist gets the same face as the design's own.
  const Case cases[] = {
      {{"ＭＳ Ｐゴシック", -12}, 12},
      {{"ＭＳ Ｐゴシック", -64}, 64},
      {{"ＭＳ Ｐゴシック", -12, true}, 12},
      {{"No Such Family", -12}, 12},
      {{"", 16}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.Family + " " + std::to_string(c.font.Height));
    const sys::FontId font = System().CreateFont(c.font);
    const sys::FontMetrics metrics = System().GetFontMetrics(font);
    EXPECT_EQ(metrics.Height, c.height);
    EXPECT_EQ(metrics.Face, "Ume P Gothic");
    EXPECT_GT(metrics.Ascent, 0);
    EXPECT_LT(metrics.Ascent, metrics.Height);
    EXPECT_EQ(System().GetTextExtent(font, "").Width, 0);
    // The height of a text is that of the font's line, not of the ink of its characters.
    EXPECT_EQ(System().GetTextExtent(font, "0").Height, c.height);
    System().DeleteFont(font);
  }
}

TEST_F(SystemTest, TextExtentIsTheAdvanceOfTheWholeText) {
  const sys::FontId font = System().CreateFont({"ＭＳ Ｐゴシック", -12});
  const int one = System().GetTextExtent(font, "0").Width;
  EXPECT_GT(one, 0);
  // Advances add up: if "0" advances by 6, "000" must give 18. A measure of the ink alone would
  // leave out the space at the outer edges and miss that.
  EXPECT_EQ(System().GetTextExtent(font, "000").Width, 3 * one);
  EXPECT_GT(System().GetTextExtent(font, "計測").Width, 0);
  System().DeleteFont(font);
}

// 3 pixels wide, 2 high, 3 colours, 1 character per pixel. One colour is written in hex, one by
// name and one is transparent, so each way of giving a colour is read.
constexpr char kIcon[] = R"(/* XPM */
static char * icon[] = {
"3 2 3 1",
"  c None",
". c #FF0000",
"+ c blue",
" .+",
"+. "};
)";

TEST_F(SystemTest, AnIconBecomesNetWmIconAndAnIconPixmap) {
  const sys::IconId icon = System().LoadIcon("MAINICON", kIcon);
  const sys::WindowId app = System().CreateAppWindow("icon test");
  System().SetWindowIcon(app, icon);
  System().GetTickCount();
  const auto windows = Client().FindWindows({.title = "icon test", .viewableOnly = false});
  ASSERT_EQ(windows.size(), 1u);
  const auto data = Client().Cardinals(windows[0], "_NET_WM_ICON");
  ASSERT_TRUE(data.has_value());
  // Width and height, then the pixels row by row as 0xAARRGGBB. The first row " .+" becomes
  // 0x00000000 (transparent), 0xFFFF0000 (red), 0xFF0000FF (blue); the second holds the same in
  // reverse, so swapped rows or mirrored columns would show.
  const std::vector<std::uint32_t> expected = {3,          2,          0x00000000, 0xFFFF0000,
                                               0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0x00000000};
  EXPECT_EQ(*data, expected);
  const auto hints = Client().Hints(windows[0]);
  ASSERT_TRUE(hints.has_value());
  EXPECT_TRUE(hints->iconPixmap.has_value());
  EXPECT_TRUE(hints->iconMask.has_value());
  EXPECT_EQ(hints->windowGroup, windows[0]) << "the application window leads its group";

  // The icon is destroyed while the window still carries it, which is the case where a stale
  // pixmap id could stay behind in the hints.
  System().DestroyIcon(icon);
  System().GetTickCount();
  EXPECT_FALSE(Client().Hints(windows[0])->iconPixmap.has_value())
      << "WM_HINTS must not name a freed pixmap";
}

TEST_F(SystemTest, ABrokenIconNamesItsResource) {
  // The first text is no XPM at all; the second is well formed but names an unknown colour, so it
  // gets past the format and fails at the colour.
  for (const char* xpm : {"not an image",
                          "/* XPM */\nstatic char * i[] = {\"1 1 1 1\", \". c "
                          "nosuchcolour\", \".\"};\n"}) {
    SCOPED_TRACE(xpm);
    try {
      System().LoadIcon("BROKEN", xpm);
      ADD_FAILURE() << "a broken icon was accepted";
    } catch (const sys::SystemError& error) {
      EXPECT_TRUE(Mentions(error, "\"BROKEN\""));
    }
  }
}

TEST_F(SystemTest, MadeAndFreedObjectsLeaveNoServerResourcesBehind) {
  // This window outlives the rounds: its id is what both resource counts are asked with.
  const sys::WindowId app = System().CreateAppWindow("hygiene");
  System().GetTickCount();
  const auto found = Client().FindWindows({.title = "hygiene", .viewableOnly = false});
  ASSERT_EQ(found.size(), 1u);
  // Xft keeps a few closed fonts and solid colours for reuse: the first
  // round fills those caches, later rounds must add nothing.
  std::map<std::string, int> before;
  for (int round = 0; round < 3; ++round) {
    // Counted once round 0 has freed its objects. Rounds 1 and 2 follow, so one object leaked per
    // round would show as two more at the end.
    if (round == 1) {
      System().GetTickCount();
      before = Client().ResourceCounts(found[0]);
    }
    sys::TopWindowParams params;
    params.Owner = app;
    params.Caption = "hygiene main";
    params.Position = {10, 10};
    params.ClientSize = {120, 80};
    const sys::WindowId main = System().CreateTopWindow(params);
    const sys::WindowId child = System().CreateChildWindow(main, {5, 5, 50, 25}, 0xF0F0F0);
    System().ShowWindow(main, sys::ShowCmd::Normal);
    System().ShowWindow(child, sys::ShowCmd::Normal);
    const sys::DcId dc = System().GetDC(main);
    const sys::DcId childDc = System().GetDC(child);
    const sys::PenId pen = System().CreatePen({sys::PenStyle::Solid, 2, 0x123456});
    const sys::BrushId brush = System().CreateBrush({sys::BrushStyle::Solid, 0x654321});
    const sys::FontId font = System().CreateFont({"ＭＳ Ｐゴシック", -12});
    const sys::IconId icon = System().LoadIcon("MAINICON", kIcon);
    System().SetWindowIcon(main, icon);
    System().SelectPen(dc, pen);
    System().SelectBrush(dc, brush);
    System().Ellipse(dc, 0, 0, 40, 30);
    System().TextOut(dc, font, 0, {2, 2}, "abc");
    System().TextOut(childDc, font, 0, {2, 2}, "abc");
    const sys::Rect clip[] = {{0, 0, 10, 10}};
    // The child's context still has a clip set when its window is destroyed, so whatever the clip
    // holds must go with it.
    System().SetClipRects(childDc, clip);
    // The stock objects go back in first, because deleting a pen that is still selected ends the
    // process.
    System().SelectPen(dc, sys::PenId::Stock);
    System().SelectBrush(dc, sys::BrushId::Stock);
    System().DeletePen(pen);
    System().DeleteBrush(brush);
    System().ReleaseDC(main, dc);
    // The child's context goes with the window.
    System().DestroyWindow(main);
    System().DestroyIcon(icon);
    System().DeleteFont(font);
    (void)childDc;
  }
  // Waits until the server has carried out the last round's frees; counted earlier, they could
  // look like leaks.
  System().GetTickCount();
  EXPECT_EQ(Client().ResourceCounts(found[0]), before);
}

TEST_F(SystemTest, DeletingASelectedPenIsACallerError) {
  const sys::WindowId app = System().CreateAppWindow("misuse");
  const sys::DcId dc = System().GetDC(app);
  const sys::PenId pen = System().CreatePen({sys::PenStyle::Solid, 1, 0});
  System().SelectPen(dc, pen);
  // The death happens in a child process. Here the pen is still selected and not deleted, so the
  // steps below can take it out and free it in the proper order.
  EXPECT_DEATH(System().DeletePen(pen), "still selected");
  System().SelectPen(dc, sys::PenId::Stock);
  System().DeletePen(pen);
  System().ReleaseDC(app, dc);
}

}  // namespace
}  // namespace kolmira_x11_test
