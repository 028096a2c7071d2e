// The program's main window on a real server: where it appears, what it
// shows from its first paint on, the focus, and its layout at a higher dpi.
#include <csignal>
#include <map>
#include <vector>

#include "ShellFixture.h"

// Xlib last: its macros would clash with gtest's names.
#include <X11/Xlib.h>

namespace kolmira_shell_test {
namespace {

bool NotBlack(const Rgb& p) { return p != kBlack; }

// Where each child of the root was while it was mapped: every map, and
// every move of a mapped window, from the moment the watch starts. Events
// cannot miss a brief appearance the way polling could.
class RootWatch {
 public:
  struct Sighting {
    int x = 0, y = 0;
  };

  explicit RootWatch(testx::XClient& x) : x_(x) {
    XSelectInput(x_.Raw(), x_.Root(), SubstructureNotifyMask);
    x_.Sync();
  }
  ~RootWatch() {
    XSelectInput(x_.Raw(), x_.Root(), NoEventMask);
    x_.Sync();
  }
  RootWatch(const RootWatch&) = delete;
  RootWatch& operator=(const RootWatch&) = delete;

  // Reads every event so far.
  void Drain() {
    x_.Sync();
    while (XPending(x_.Raw()) > 0) {
      XEvent e;
      XNextEvent(x_.Raw(), &e);
      Handle(e);
    }
  }
  std::vector<Sighting> Of(Xid window) const {
    auto it = seen_.find(window);
    return it == seen_.end() ? std::vector<Sighting>{} : it->second;
  }

 private:
  struct State {
    int x = 0, y = 0;
    bool mapped = false;
  };

  void Handle(const XEvent& e) {
    const Xid root = x_.Root();
    switch (e.type) {
      case CreateNotify:
        if (e.xcreatewindow.parent == root) {
          windows_[e.xcreatewindow.window] = {e.xcreatewindow.x, e.xcreatewindow.y, false};
        }
        break;
      case ConfigureNotify:
        if (e.xconfigure.event == root) {
          State& s = windows_[e.xconfigure.window];
          s.x = e.xconfigure.x;
          s.y = e.xconfigure.y;
          if (s.mapped) Seen(e.xconfigure.window, s);
        }
        break;
      case MapNotify:
        if (e.xmap.event == root) {
          State& s = windows_[e.xmap.window];
          s.mapped = true;
          Seen(e.xmap.window, s);
        }
        break;
      case UnmapNotify:
        if (e.xunmap.event == root) windows_[e.xunmap.window].mapped = false;
        break;
      case ReparentNotify:
        if (e.xreparent.parent == root) {
          windows_[e.xreparent.window] = {e.xreparent.x, e.xreparent.y, false};
        }
        break;
      default:
        break;
    }
  }
  void Seen(Xid window, const State& s) { seen_[window].push_back({s.x, s.y}); }

  testx::XClient& x_;
  std::map<Xid, State> windows_;
  std::map<Xid, std::vector<Sighting>> seen_;
};

TEST_P(ShellWmTest, AppearsOnlyAtTheScreenCorner) {
  RootWatch watch(Client());
  auto& program = Run();
  const Xid main = WaitForMain(program);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(WaitForFocus(main));
  watch.Drain();

  // The frame with a window manager, the window itself without one.
  const Xid outer = Client().Frame(main);
  EXPECT_EQ(outer != main, GetParam());
  const auto sightings = watch.Of(outer);
  ASSERT_FALSE(sightings.empty()) << "the window was never seen being mapped";
  for (const auto& at : sightings) {
    EXPECT_EQ(at.x, 0) << "mapped or moved to " << at.x << ", " << at.y;
    EXPECT_EQ(at.y, 0) << "mapped or moved to " << at.x << ", " << at.y;
  }
  const Box client = Client().ClientGeometry(main);
  EXPECT_EQ(client.width, kClientWidth);
  EXPECT_EQ(client.height, kClientHeight);
  const Box frame = Client().OuterGeometry(main);
  EXPECT_EQ(frame.x, 0);
  EXPECT_EQ(frame.y, 0);
  if (GetParam()) {
    const auto extents = Client().FrameExtentsOf(main);
    ASSERT_TRUE(extents);
    EXPECT_EQ(client.x, extents->left);
    EXPECT_EQ(client.y, extents->top);
  } else {
    EXPECT_EQ(client, (Box{0, 0, kClientWidth, kClientHeight}));
  }
}

// The window's own background is what the server shows before the program
// draws: on the first map and on every exposure.
TEST_P(ShellWmTest, IsBlackFromItsFirstPaint) {
  auto& program = Run();
  std::vector<Rgb> samples;
  std::optional<Xid> main;
  const bool painted = testx::WaitUntil(
      [&] {
        const auto shown = Windows(program, kTitle);
        if (shown.empty()) return false;
        main = shown.front();
        const PixelGrid grid = ReadClient(*main);
        if (grid.Width() < kClientWidth || grid.Height() < kClientHeight) return false;
        for (const Box& spot : kEmptySpots) samples.push_back(grid.At(spot.x, spot.y));
        return CountIn(grid, kLabel1, kWhite) > 0;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(1));
  ASSERT_TRUE(painted) << program.Stderr();
  for (const Rgb& sample : samples) EXPECT_EQ(sample, kBlack);

  // With the program stopped, uncovering the window shows only what the
  // server paints by itself.
  program.Signal(SIGSTOP);
  const Box client = Client().ClientGeometry(*main);
  const Xid cover = Client().CreateWindow(client, Rgb::Hex(0x808080), true);
  Client().DestroyWindow(cover);
  const PixelGrid exposed = ReadClient(*main);
  program.Signal(SIGCONT);
  for (const Box& spot : kEmptySpots) EXPECT_EQ(exposed.At(spot.x, spot.y), kBlack);
  EXPECT_TRUE(testx::WaitUntil([&] { return CountIn(ReadClient(*main), kLabel1, kWhite) > 0; }))
      << "the program did not repaint after the exposure";
}

TEST_P(ShellWmTest, ShowsTheDesignedComponents) {
  const Xid main = WaitForMain(Run());
  ASSERT_NE(main, 0u);
  // Components may paint one after another; wait until the last has.
  PixelGrid grid;
  EXPECT_TRUE(testx::WaitUntil([&] {
    grid = ReadClient(main);
    return CountIn(grid, kLabel2, kWhite) > 0 && CountIn(grid, kLabel5, kFuchsia) > 0 &&
           CountIn(grid, kButton, kButtonFace) > 0;
  }));
  ASSERT_EQ(grid.Width(), kClientWidth);
  ASSERT_EQ(grid.Height(), kClientHeight);
  for (const Box& spot : kEmptySpots) EXPECT_EQ(grid.At(spot.x, spot.y), kBlack) << spot;

  // Label1 is centred in its own rectangle: nothing beside it on its rows.
  EXPECT_GT(CountIn(grid, kLabel1, kWhite), 200);
  const int right = kLabel1.x + kLabel1.width;
  EXPECT_EQ(CountIn(grid, {0, kLabel1.y, kLabel1.x, kLabel1.height}, NotBlack), 0);
  EXPECT_EQ(CountIn(grid, {right, kLabel1.y, kClientWidth - right, kLabel1.height}, NotBlack), 0);
  EXPECT_GT(CountIn(grid, kLabel2, kWhite), 50);
  for (const Box& label : {kLabel3, kLabel4, kLabel5}) {
    EXPECT_GT(CountIn(grid, label, IsFuchsia), 20) << label;
    EXPECT_GT(CountIn(grid, label, kFuchsia), 0) << label;
    EXPECT_EQ(CountIn(grid, label, kWhite), 0) << label;
  }

  // The button: its face inside, its black default frame round the edge.
  const Box face{kButton.x + 5, kButton.y + 5, kButton.width - 10, kButton.height - 10};
  EXPECT_GT(CountIn(grid, face, kButtonFace), face.width * face.height / 2);
  const int edge = 2 * (kButton.width + kButton.height) - 4;
  const int blackEdge =
      CountIn(grid, kButton, kBlack) -
      CountIn(grid, {kButton.x + 1, kButton.y + 1, kButton.width - 2, kButton.height - 2}, kBlack);
  EXPECT_EQ(blackEdge, edge);
}

// The dotted focus rectangle four pixels inside the button's edge, every
// other pixel black, along the top and bottom rows.
bool ShowsFocusRectangle(const PixelGrid& button) {
  const int w = button.Width(), h = button.Height();
  if (w < 10 || h < 10) return false;
  for (int x = 4; x < w - 4; ++x) {
    const bool dot = (x - 4) % 2 == 0;
    for (int y : {4, h - 5}) {
      if ((button.At(x, y) == kBlack) != dot) return false;
    }
  }
  return true;
}

TEST_P(ShellWmTest, TakesTheFocusWithTheStartButtonAsDefault) {
  const Xid main = WaitForMain(Run());
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(WaitForFocus(main)) << "focus is on 0x" << std::hex << Client().FocusWindow();
  const auto children = Client().Children(main);
  ASSERT_EQ(children.size(), 1u) << "the button is the only child window";
  const Xid button = children.front();
  EXPECT_EQ(GeometryInParent(button, main), kButton);
  PixelGrid pixels;
  EXPECT_TRUE(testx::WaitUntil([&] {
    pixels = Client().ReadScreen(Client().ClientGeometry(button));
    return ShowsFocusRectangle(pixels);
  })) << "no dotted focus rectangle";
  EXPECT_EQ(CountIn(pixels, {0, 0, kButton.width, 1}, kBlack), kButton.width);
  EXPECT_EQ(CountIn(pixels, {0, kButton.height - 1, kButton.width, 1}, kBlack), kButton.width);
  EXPECT_EQ(CountIn(pixels, {0, 0, 1, kButton.height}, kBlack), kButton.height);
  EXPECT_EQ(CountIn(pixels, {kButton.width - 1, 0, 1, kButton.height}, kBlack), kButton.height);
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellWmTest, ::testing::Values(false, true), ManagerName);

// At 120 dpi every component grows by 120/96 = 15/12 about the client
// area's corner, while the client area keeps its size.
TEST_F(ShellTest, ScalesItsComponentsWithTheDpi) {
  StartServer(false, "Xft.dpi: 120\n");
  auto& program = Run();
  const auto main = WaitForWindow(program, kTitle);
  ASSERT_TRUE(main) << program.Stderr();
  const Box label1{110, 50, 531, 80};
  PixelGrid grid;
  ASSERT_TRUE(testx::WaitUntil([&] {
    grid = ReadClient(*main);
    return CountIn(grid, label1, kWhite) > 0;
  }));
  EXPECT_EQ(Client().ClientGeometry(*main).width, kClientWidth);
  EXPECT_EQ(Client().ClientGeometry(*main).height, kClientHeight);
  const auto children = Client().Children(*main);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(GeometryInParent(children.front(), *main), (Box{270, 260, 191, 71}));

  // Above Label2 (at y 160 now) only Label1 shows: within its scaled
  // rectangle, and partly outside the unscaled one.
  const Box above{0, 0, kClientWidth, 155};
  EXPECT_EQ(CountIn(grid, above, NotBlack), CountIn(grid, label1, NotBlack));
  EXPECT_GT(CountIn(grid, above, kWhite), CountIn(grid, kLabel1, kWhite));
}

}  // namespace
}  // namespace kolmira_shell_test
