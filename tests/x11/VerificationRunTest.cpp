// kolmira-bench's verification run on real servers: on Xvfb at depth 24
// and 16, with and without a manager (compositing or not), and on weston's
// Xwayland, the drawing matches the references exactly; through an X proxy
// of ours that alters some shapes every series is not valid, naming each
// point that differs, with the pictures saved, and --verify-only says so in
// its exit status; through the same proxy left plain it is valid.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/Wait.h"
#include "harness/XServer.h"

namespace {

constexpr auto kRunnerWait = std::chrono::seconds(120);
constexpr const char* kReasonStart = "the drawing differs from the reference after ";

struct Finished {
  int status = -1;
  nlohmann::json report;
  std::string stderrText;
};

Finished RunRunner(const std::string& display, std::vector<std::string> arguments) {
  testx::Program runner(
      {.display = display, .arguments = std::move(arguments), .executable = KOLMIRA_BENCH_EXE});
  const auto status = runner.WaitExit(kRunnerWait);
  Finished done{status.value_or(-1), nlohmann::json::parse(runner.Stdout(), nullptr, false),
                runner.Stderr()};
  EXPECT_FALSE(done.report.is_discarded()) << "not JSON:\n" << runner.Stdout();
  return done;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

struct ServerCase {
  const char* name;
  int depth;
  testx::Desktop desktop;
};

class VerificationOnServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(VerificationOnServer, MatchesTheReferencesExactly) {
  const testx::XServer server(GetParam().desktop, "", {}, GetParam().depth);
  const Finished done = RunRunner(server.Display(), {"--verify-only", "--json"});
  ASSERT_EQ(done.status, 0) << done.stderrText;
  const nlohmann::json& verification = done.report.at("verification");
  EXPECT_EQ(verification.at("depth"), GetParam().depth);
  ASSERT_EQ(verification.at("points").size(), 4U);
  for (const nlohmann::json& point : verification.at("points")) {
    EXPECT_EQ(point.at("differing_pixels"), 0) << point.at("after");
    EXPECT_TRUE(point.at("picture").is_null());
  }
  EXPECT_EQ(done.report.at("valid"), true);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, VerificationOnServer,
    ::testing::Values(ServerCase{"Depth24", 24, testx::Desktop::NoManager},
                      ServerCase{"Depth24Openbox", 24, testx::Desktop::Openbox},
                      ServerCase{"Depth16", 16, testx::Desktop::NoManager},
                      ServerCase{"Depth16Openbox", 16, testx::Desktop::Openbox},
                      // A compositing manager: the window is drawn into an
                      // offscreen pixmap, which is what XGetImage reads.
                      ServerCase{"Depth24Metacity", 24, testx::Desktop::Metacity},
                      ServerCase{"Depth16Metacity", 16, testx::Desktop::Metacity},
                      ServerCase{"Depth24Twm", 24, testx::Desktop::Twm},
                      // kwin_x11 stops compositing for the window, which
                      // asks to bypass it, and so exposes it, after it is
                      // shown: in the first series of a session that came
                      // during the verification run. mutter composites it.
                      ServerCase{"Depth24KWin", 24, testx::Desktop::Kwin},
                      ServerCase{"Depth24Mutter", 24, testx::Desktop::Mutter},
                      // Another X server: Xwayland, at weston's depth (24).
                      // weston's headless backend renders with pixman and
                      // offers Xwayland no GPU, so it draws in software too.
                      ServerCase{"Xwayland", 24, testx::Desktop::Weston}),
    [](const auto& info) { return std::string(info.param.name); });

// The proxy as a display of its own in front of `server`.
class DrawingProxy {
 public:
  DrawingProxy(const testx::XServer& server, bool alter) {
    // A display number nobody listens on; the proxy fails loudly otherwise.
    number_ = 300 + static_cast<int>(getpid() % 500);
    while (access(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str(), F_OK) == 0) ++number_;
    std::vector<std::string> arguments{"--listen", std::to_string(number_), "--to",
                                       server.Display().substr(1)};
    if (alter) arguments.emplace_back("--alter");
    proxy_ = std::make_unique<testx::Program>(testx::Program::Options{
        .display = server.Display(), .arguments = arguments, .executable = KOLMIRA_DRAWING_PROXY});
    if (!testx::WaitUntil([this] { return proxy_->Stdout() == "ready\n"; })) {
      throw std::runtime_error("the drawing proxy did not start: " + proxy_->Stderr());
    }
  }
  std::string Display() const { return ":" + std::to_string(number_); }

 private:
  int number_ = 0;
  std::unique_ptr<testx::Program> proxy_;
};

class VerificationThroughProxy : public ::testing::Test {
 protected:
  void SetUp() override { pictures_ = testx::MakeTempDir("pictures"); }
  void TearDown() override { testx::RemoveTempDir(pictures_); }
  std::string pictures_;
};

TEST_F(VerificationThroughProxy, AlteredShapesMakeTheSeriesNotValidWithThePicturesSaved) {
  const testx::XServer server(testx::Desktop::NoManager);
  const DrawingProxy proxy(server, /*alter=*/true);
  const Finished done = RunRunner(
      proxy.Display(), {"--runs", "1", "--warmup", "0", "--json", "--pictures", pictures_});
  ASSERT_EQ(done.status, 4) << done.stderrText;
  EXPECT_EQ(done.report.at("valid"), false);
  const nlohmann::json& points = done.report.at("verification").at("points");
  std::vector<std::string> expected;
  for (const nlohmann::json& point : points) {
    const auto pixels = point.at("differing_pixels").get<std::int64_t>();
    if (pixels == 0) continue;
    expected.push_back(kReasonStart + point.at("after").get<std::string>() + " in " +
                       std::to_string(pixels) + " pixels");
    EXPECT_TRUE(Exists(point.at("picture").get<std::string>())) << point;
    EXPECT_TRUE(Exists(point.at("difference").get<std::string>())) << point;
    EXPECT_EQ(point.at("picture").get<std::string>().rfind(pictures_ + "/", 0), 0U) << point;
  }
  // The ellipses and the rectangles are altered where the picture shows it.
  ASSERT_GE(expected.size(), 2U) << points;
  EXPECT_EQ(done.report.at("invalid_reasons").get<std::vector<std::string>>(), expected);
  for (const std::string& reason : expected) {
    EXPECT_NE(done.stderrText.find("kolmira-bench: not valid: " + reason + "\n"), std::string::npos)
        << done.stderrText;
  }
}

TEST_F(VerificationThroughProxy, VerifyOnlyExitsNotValidWhenTheDrawingDiffers) {
  const testx::XServer server(testx::Desktop::NoManager);
  const DrawingProxy proxy(server, /*alter=*/true);
  const Finished done =
      RunRunner(proxy.Display(), {"--verify-only", "--json", "--pictures", pictures_});
  ASSERT_EQ(done.status, 4) << done.stderrText;
  EXPECT_EQ(done.report.at("valid"), false);
  const auto reasons = done.report.at("invalid_reasons").get<std::vector<std::string>>();
  ASSERT_FALSE(reasons.empty());
  for (const std::string& reason : reasons) {
    EXPECT_EQ(reason.rfind(kReasonStart, 0), 0U) << reason;
    EXPECT_NE(done.stderrText.find("kolmira-bench: not valid: " + reason + "\n"), std::string::npos)
        << done.stderrText;
  }
}

TEST_F(VerificationThroughProxy, APlainProxyLeavesTheSeriesValid) {
  const testx::XServer server(testx::Desktop::NoManager);
  const DrawingProxy proxy(server, /*alter=*/false);
  const Finished done = RunRunner(
      proxy.Display(), {"--runs", "1", "--warmup", "0", "--json", "--pictures", pictures_});
  ASSERT_EQ(done.status, 0) << done.stderrText;
  EXPECT_EQ(done.report.at("valid"), true);
  for (const nlohmann::json& point : done.report.at("verification").at("points"))
    EXPECT_EQ(point.at("differing_pixels"), 0) << point.at("after");
}

}  // namespace
