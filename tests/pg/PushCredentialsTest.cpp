// The runner and push with a server's target: a series goes to the local
// store first, then to the server, and waits in the local store when the
// server cannot be reached; a password given in the URI, in its query or in
// PGPASSWORD appears in no output, no stored field and not in the
// process's command line; the TLS settings reach libpq as they were given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "PgServer.h"
#include "PushFixture.h"
#include "harness/Spawn.h"
#include "harness/XServer.h"

namespace {

using nlohmann::json;
using PushTest::Bench;
using PushTest::TFinished;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A listening socket that accepts one client and answers it as the test
// says, or not at all: a server that is slow, or one that speaks only the
// first byte of PostgreSQL's TLS negotiation.
class FakeServer {
 public:
  // A Unix socket where libpq looks for a server in `dir` (port 5432).
  explicit FakeServer(const std::string& dir)
      : Fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Path_ = dir + "/.s.PGSQL.5432";
    std::strncpy(address.sun_path, Path_.c_str(), sizeof address.sun_path - 1);
    Listen(reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  // TCP on 127.0.0.1, at a port of the system's choice.
  FakeServer() : Fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Listen(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(Fd_, reinterpret_cast<sockaddr*>(&address), &size);
    Port = ntohs(address.sin_port);
  }
  ~FakeServer() {
    if (Client_ >= 0) close(Client_);
    close(Fd_);
    if (!Path_.empty()) unlink(Path_.c_str());
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // True once a client has connected within `timeout`.
  bool Accept(std::chrono::milliseconds timeout) {
    pollfd ready{Fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return false;
    Client_ = accept4(Fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return Client_ >= 0;
  }
  // Reads the client's TLS request (8 bytes) and answers it with `answer`
  // ('S': go on with TLS, 'N': this server has none).
  bool Answer(char answer) {
    char request[8];
    std::size_t got = 0;
    while (got < sizeof request) {
      pollfd ready{Client_, POLLIN, 0};
      if (poll(&ready, 1, 10000) != 1) return false;
      const ssize_t n = read(Client_, request + got, sizeof request - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return write(Client_, &answer, 1) == 1;
  }
  void Hang() {
    close(Client_);
    Client_ = -1;
  }

  int Port = 0;

 private:
  void Listen(const sockaddr* address, socklen_t size) const {
    if (bind(Fd_, address, size) != 0 || listen(Fd_, 4) != 0) {
      ADD_FAILURE() << "cannot listen: " << std::strerror(errno);
    }
  }

  int Fd_;
  int Client_ = -1;
  std::string Path_;
};

std::string CommandLineOf(pid_t pid) {
  return testx::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
}

class PushCredentials : public ::testing::Test {
 protected:
  void SetUp() override { Dir = testx::MakeTempDir("pushcred"); }
  void TearDown() override { testx::RemoveTempDir(Dir); }

  [[nodiscard]] std::string LocalStore() const { return Dir + "/data/kolmira/history.db"; }
  [[nodiscard]] std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
    more.push_back("XDG_DATA_HOME=" + Dir + "/data");
    return more;
  }
  // One measured run with `arguments`.
  static std::vector<std::string> Series(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--runs", "1", "--warmup", "0"});
    return arguments;
  }

  std::string Dir;
};

TEST_F(PushCredentials, TheRunnerWritesLocallyFirstAndTheNextPushSendsWhatWaits) {
  const PgTest::TDatabase db;
  ASSERT_EQ(Bench({"history", "migrate", "--history", db.Target()}).Status, 0);
  const testx::XServer x(false);
  const TFinished sent =
      Bench(Series({"--history", db.Target(), "--label", "reached"}), Environment(), x.Display());
  ASSERT_EQ(sent.Status, 0) << sent.Err;
  EXPECT_EQ(sent.Err, "");
  const std::string uuid = db.Sql("SELECT uuid FROM series");
  EXPECT_EQ(uuid.size(), 36U);
  const TFinished local = Bench({"history", "show", "latest", "--history", LocalStore()});
  EXPECT_THAT(local.Out, HasSubstr("  uuid            " + uuid + "\n"));
  // The report names the server, which holds the series, by its id there.
  EXPECT_THAT(sent.Out,
              HasSubstr("Stored in the history as series " + db.Sql("SELECT id FROM series") +
                        " (" + uuid + ") of postgresql://kolmira@"));

  // No server where this target points: the report all the same, then one
  // line, and exit 1.
  const std::string nowhere = "postgresql://kolmira:" + PgTest::UriPart(PgTest::Server().Password) +
                              "@/" + db.Name() + "?host=" + PgTest::UriPart(Dir + "/nowhere");
  const TFinished waiting = Bench(Series({"--history", nowhere, "--label", "waiting", "--json"}),
                                  Environment(), x.Display());
  EXPECT_EQ(waiting.Status, 1);
  const json report = json::parse(waiting.Out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << waiting.Out;
  EXPECT_EQ(report.at("runs").size(), 1U);
  // ... which names the local store, where the series waits.
  EXPECT_EQ(report.at("history").at("store"), LocalStore());
  // Messages name a server as libpq reads the target, without the password.
  const std::string shown =
      "postgresql://kolmira@" + PgTest::UriPart(Dir + "/nowhere") + "/" + db.Name();
  EXPECT_THAT(waiting.Err,
              StartsWith("kolmira-bench: history " + shown + ": cannot be connected to ("));
  EXPECT_THAT(waiting.Err, HasSubstr("No such file or directory"));
  EXPECT_THAT(waiting.Err, EndsWith("; the series waits in the local store " + LocalStore() +
                                    " (kolmira-bench history push --to " + shown + " sends it)\n"));
  EXPECT_EQ(std::count(waiting.Err.begin(), waiting.Err.end(), '\n'), 1) << waiting.Err;
  EXPECT_EQ(db.Sql("SELECT count(*) FROM series"), "1");

  const TFinished pushed =
      Bench({"history", "push", "--to", db.Target(), "--history", LocalStore(), "--json"});
  ASSERT_EQ(pushed.Status, 0) << pushed.Err;
  const json push = json::parse(pushed.Out);
  ASSERT_EQ(push.at("sent").size(), 1U);
  EXPECT_EQ(push.at("sent")[0].at("label"), "waiting");
  EXPECT_EQ(push.at("there_already"), 1);
  EXPECT_EQ(db.Sql("SELECT label FROM series ORDER BY id DESC LIMIT 1"), "waiting");
}

// A server that takes the connection and never answers holds the program
// (the runner after its series, a push at its start) while the test reads
// its command line as every user may; then the connection drops, and the
// output and the stored series are read too. In none is the password.
TEST_F(PushCredentials, APasswordIsInNoOutputNoStoredSeriesAndNotInTheCommandLine) {
  constexpr const char* kSecret = "Hunter2-Zq9";
  struct Case {
    const char* name;
    std::string target;
    std::string shown;  // the target as the command line shows it
    std::vector<std::string> environment;
    bool runner;
  };
  const std::string host = "?host=" + PgTest::UriPart(Dir);
  const std::vector<Case> cases{
      {"in the user info, runner",
       std::string("postgresql://fleet:") + kSecret + "@/k" + host,
       "postgresql://fleet@/k" + host,
       {},
       true},
      {"in the query, push",
       "postgresql:///k" + host + "&password=" + kSecret + "&user=fleet",
       "postgresql:///k" + host + "&user=fleet",
       {},
       false},
      {"in PGPASSWORD, runner",
       "postgresql://fleet@/k" + host,
       "postgresql://fleet@/k" + host,
       {std::string("PGPASSWORD=") + kSecret},
       true},
  };
  const testx::XServer x(false);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    FakeServer slow(Dir);
    const std::vector<std::string> arguments =
        each.runner ? Series({"--history", each.target, "--label", "secret test"})
                    : std::vector<std::string>{"history",   "push",      "--to",
                                               each.target, "--history", LocalStore()};
    if (!each.runner) PushTest::AddSeries(LocalStore(), PushTest::TimeOf(7));
    testx::Program program(
        PushTest::BenchOptions(arguments, Environment(each.environment), x.Display()));
    ASSERT_TRUE(slow.Accept(PushTest::kBenchWait));
    const std::string commandLine = CommandLineOf(program.Pid());
    EXPECT_THAT(commandLine, Not(HasSubstr(kSecret)));
    EXPECT_THAT(commandLine, HasSubstr(std::string(1, '\0') + each.shown + '\0'));
    if (each.runner) {
      EXPECT_THAT(commandLine, HasSubstr(std::string("--label\0secret test\0", 20)));
    }
    slow.Hang();
    EXPECT_EQ(program.WaitExit(PushTest::kBenchWait), 1);
    EXPECT_THAT(program.Stdout(), Not(HasSubstr(kSecret)));
    EXPECT_THAT(program.Stderr(), Not(HasSubstr(kSecret)));
    EXPECT_THAT(program.Stderr(), HasSubstr("wait"));
    const TFinished stored = Bench({"history", "export", "--history", LocalStore()});
    ASSERT_EQ(stored.Status, 0) << stored.Err;
    EXPECT_THAT(stored.Out, Not(HasSubstr(kSecret)));
    if (each.runner) {
      EXPECT_THAT(stored.Out, HasSubstr(json(each.shown).dump()));
    }
  }
}

// TLS is the business of libpq and the server: sslmode and sslrootcert
// reach libpq untouched, and its reason for refusing is shown without the
// password. (libpq never uses TLS on a Unix socket, whatever sslmode says,
// so the test answers over TCP as a server would.)
TEST_F(PushCredentials, TlsSettingsReachLibpqAndItsReasonIsShownWithoutThePassword) {
  constexpr const char* kSecret = "Tls-Secret-77";
  PushTest::AddSeries(LocalStore(), PushTest::TimeOf(3));
  struct Case {
    const char* settings;
    char answer;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"sslmode=require", 'N', "server does not support SSL, but SSL was required"},
      {"sslmode=verify-ca&sslrootcert=", 'S',
       "root certificate file \"" + Dir + "/missing.pem\" does not exist"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.settings);
    FakeServer tls;
    std::string settings = each.settings;
    if (settings.back() == '=') settings += PgTest::UriPart(Dir + "/missing.pem");
    const std::string target = std::string("postgresql://fleet:") + kSecret +
                               "@127.0.0.1:" + std::to_string(tls.Port) + "/k?" + settings;
    testx::Program program(PushTest::BenchOptions(
        {"history", "push", "--to", target, "--history", LocalStore()}, Environment()));
    ASSERT_TRUE(tls.Accept(PushTest::kBenchWait));
    EXPECT_TRUE(tls.Answer(each.answer));
    ASSERT_EQ(program.WaitExit(PushTest::kBenchWait), 1);
    EXPECT_THAT(program.Stderr(), HasSubstr(each.reason));
    EXPECT_THAT(program.Stderr(), Not(HasSubstr(kSecret)));
    EXPECT_THAT(program.Stderr(), StartsWith("kolmira-bench history push: postgresql://fleet@"));
  }
}

}  // namespace
