/*
 * Runs the shell tests' X server, client connection and child programs, and polls until windows
 * appear, paint or take the focus. StartServer comes first, since the window helpers work through
 * the client it creates; Run needs the server only when the options name no display. Started
 * programs stay in a list until TearDown, which reads their stderr before it ends them.
 */
#include "ShellFixture.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kolmira_shell_test {

// Green must stay below half the weaker of red and blue: 80,00,80 (fuchsia half blended into
// black) passes, while grey 80,80,80 fails, as 0x100 is not below 0x80.
bool IsFuchsia(const Rgb& p) { return p.r >= 0x60 && p.b >= 0x60 && p.g * 2 < std::min(p.r, p.b); }

bool IsRed(const Rgb& p) { return p.r >= 0xC0 && p.g < 0x40 && p.b < 0x40; }

bool IsDark(const Rgb& p) { return p.r < 0x60 && p.g < 0x60 && p.b < 0x60; }

std::string ManagerName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

void ShellTest::TearDown() {
  for (const auto& program : programs_) {
    const std::string errors = program->Stderr();
    EXPECT_EQ(errors.find("X protocol error"), std::string::npos) << errors;
  }
  // The programs go first: killing them makes their windows vanish while
  // the test's connection is still there to see it.
  programs_.clear();
  client_.reset();
  server_.reset();
}

void ShellTest::StartServer(bool windowManager, const std::string& xResources) {
  server_ = std::make_unique<testx::XServer>(windowManager, xResources);
  client_ = std::make_unique<testx::XClient>(server_->Display());
}

// The fixture's one server is the test process's only Xvfb child; the
// harness keeps its pid to itself.
void ShellTest::KillServer() {
  std::vector<pid_t> servers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // /proc/<pid>/stat: "<pid> (<comm>) <state> <ppid> ..."
    std::ifstream stat(entry.path() / "stat");
    // Reading by whitespace suffices: a name with a space, such as "(Web Content)", yields "(Web"
    // and cannot match. The parent check leaves out servers that other test processes started.
    std::string pid, comm, state;
    pid_t parent = 0;
    if (stat >> pid >> comm >> state >> parent && comm == "(Xvfb)" && parent == getpid()) {
      servers.push_back(static_cast<pid_t>(std::stoi(pid)));
    }
  }
  if (servers.size() != 1) throw std::runtime_error("cannot tell which Xvfb to kill");
  kill(servers.front(), SIGKILL);
}

testx::Program& ShellTest::Run(testx::Program::Options options) {
  if (options.display.empty()) options.display = server_->Display();
  // Held by pointer, so references returned earlier stay valid when a later Run makes the vector
  // grow.
  programs_.push_back(std::make_unique<testx::Program>(std::move(options)));
  return *programs_.back();
}

testx::Program& ShellTest::RunFixture(const std::string& mode) {
  return Run({.environment = {"KOLMIRA_FIXTURE=" + mode}, .executable = KOLMIRA_ERROR_FIXTURE_EXE});
}

std::vector<Xid> ShellTest::Windows(const testx::Program& program, const std::string& title) {
  return client_->FindWindows({.pid = program.Pid(), .title = title});
}

std::optional<Xid> ShellTest::WaitForWindow(const testx::Program& program,
                                            const std::string& title) {
  return client_->WaitForWindow({.pid = program.Pid(), .title = title}, std::chrono::seconds(10));
}

Xid ShellTest::WaitForMain(const testx::Program& program) {
  const auto main = WaitForWindow(program, kTitle);
  if (!main) {
    ADD_FAILURE() << "no main window; stderr:\n" << program.Stderr();
    return 0;
  }
  // One pure white pixel in Label1's box counts as painted. If none shows up in time the failure
  // is recorded, yet the window is still returned; 0 means only that no window came.
  const bool painted = testx::WaitUntil(
      [&] { return CountIn(ReadClient(*main), kLabel1, kWhite) > 0; }, std::chrono::seconds(10));
  if (!painted) ADD_FAILURE() << "the main window never showed Label1";
  return *main;
}

PixelGrid ShellTest::ReadClient(Xid window) {
  const Box client = client_->ClientGeometry(window);
  if (client.width <= 0 || client.height <= 0) return {};
  return client_->ReadScreen(client);
}

Box ShellTest::GeometryInParent(Xid child, Xid parent) {
  const Box c = client_->ClientGeometry(child);
  const Box p = client_->ClientGeometry(parent);
  return {c.x - p.x, c.y - p.y, c.width, c.height};
}

bool ShellTest::WaitForFocus(Xid window) {
  return testx::WaitUntil([&] { return client_->HasFocus(window); });
}

}  // namespace kolmira_shell_test
