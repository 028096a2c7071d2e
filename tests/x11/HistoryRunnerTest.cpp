// kolmira-bench and its history store: every series measured is appended
// to the default store or the one given, a store it cannot use costs the
// series but never the report, and processes appending at once, or killed
// while they append, leave a store that is whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/Wait.h"
#include "harness/XServer.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr auto kRunnerWait = std::chrono::seconds(120);

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

Finished RunProgram(testx::Program::Options options) {
  testx::Program program(std::move(options));
  const auto status = program.WaitExit(kRunnerWait);
  return {status.value_or(-1), program.Stdout(), program.Stderr()};
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix = "") {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Constant SQL on the store, as another program would run it; the first
// column of the first row.
std::string Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const int step = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
                         ? sqlite3_step(statement)
                         : SQLITE_ERROR;
    if (step == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    } else if (step != SQLITE_DONE) {
      value = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

class HistoryRunner : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testx::MakeTempDir("history"); }
  void TearDown() override { testx::RemoveTempDir(dir_); }

  // One measured run; `environment` over the test's own, XDG_DATA_HOME the
  // test's directory unless it says otherwise.
  Finished Bench(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                 std::vector<std::string> wrapper = {}) {
    std::vector<std::string> argv{"--runs", "1", "--warmup", "0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (std::none_of(environment.begin(), environment.end(), [](const std::string& entry) {
          return entry.rfind("XDG_DATA_HOME=", 0) == 0;
        })) {
      environment.push_back("XDG_DATA_HOME=" + dir_ + "/data");
    }
    std::string executable = KOLMIRA_BENCH_EXE;
    if (!wrapper.empty()) {
      argv.insert(argv.begin(), executable);
      argv.insert(argv.begin(), wrapper.begin() + 1, wrapper.end());
      executable = wrapper.front();
    }
    return RunProgram({.display = server_.Display(),
                       .arguments = std::move(argv),
                       .environment = std::move(environment),
                       .executable = executable});
  }

  Finished History(std::vector<std::string> arguments, const std::string& store) {
    arguments.insert(arguments.begin(), "history");
    arguments.insert(arguments.end(), {"--history", store});
    return RunProgram({.arguments = std::move(arguments), .executable = KOLMIRA_BENCH_EXE});
  }

  std::size_t Stored(const std::string& store) {
    const Finished list = History({"--json"}, store);
    EXPECT_EQ(list.status, 0) << list.err;
    const json document = json::parse(list.out, nullptr, false);
    return document.is_discarded() ? 0 : document.at("series").size();
  }

  testx::XServer server_{false};
  std::string dir_;
};

TEST_F(HistoryRunner, EverySeriesGoesToTheDefaultStoreOrTheOneGiven) {
  const std::string store = dir_ + "/data/kolmira/history.db";
  ASSERT_EQ(Bench({}).status, 0);
  const Finished labelled = Bench({"--label", "driver 2", "--json"});
  ASSERT_EQ(labelled.status, 0) << labelled.err;
  EXPECT_EQ(Bench({"--no-history"}).status, 0);
  const Finished list = History({"--json"}, store);
  ASSERT_EQ(list.status, 0) << list.err;
  const json series = json::parse(list.out).at("series");
  ASSERT_EQ(series.size(), 2U);
  EXPECT_EQ(series[0].at("label"), "driver 2");
  EXPECT_THAT(series[0].at("command_line").dump(),
              HasSubstr("\"--label\",\"driver 2\",\"--json\""));
  // The report says where it stored the series: the result's id is the
  // UUID it was stored under, "history" the store and the series' id.
  json printed = json::parse(labelled.out);
  EXPECT_EQ(printed.at("id"), series[0].at("uuid"));
  EXPECT_EQ(printed.at("history"), json({{"store", store}, {"series", series[0].at("id")}}));
  // The stored series is the report it printed, field for field, but for
  // where it went.
  printed.erase("history");
  const Finished shown = History({"show", "latest", "--json"}, store);
  EXPECT_EQ(json::parse(shown.out), printed);
  const Finished text = Bench({});
  ASSERT_EQ(text.status, 0) << text.err;
  const json newest = json::parse(History({"--json"}, store).out).at("series").at(0);
  EXPECT_THAT(text.out, HasSubstr("\nStored in the history as series " +
                                  std::to_string(newest.at("id").get<int>()) + " (" +
                                  newest.at("uuid").get<std::string>() + ") of " + store + "\n"));

  // Without XDG_DATA_HOME the store is under HOME; --history names another.
  const std::string home = dir_ + "/home";
  ASSERT_EQ(Bench({}, {"XDG_DATA_HOME=", "HOME=" + home}).status, 0);
  EXPECT_EQ(Stored(home + "/.local/share/kolmira/history.db"), 1U);
  ASSERT_EQ(Bench({"--history", dir_ + "/other.db"}).status, 0);
  EXPECT_EQ(Stored(dir_ + "/other.db"), 1U);
  EXPECT_EQ(Stored(store), 3U);
}

// A store is made unusable in one of five ways: each run still prints its
// report in full, says in one line which store and what is wrong, exits 1,
// and leaves the store as it was.
TEST_F(HistoryRunner, AStoreItCannotUseCostsTheSeriesButNotTheReport) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir, const std::string& store)> spoil;
    std::vector<std::string> wrapper;
    const char* what;
    bool lock = false;  // another connection holds the write lock throughout
  };
  const auto none = [](const std::string&, const std::string&) {};
  const std::vector<Case> cases{
      {"read-only",
       [](const std::string& dir, const std::string& store) {
         if (geteuid() != 0) {
           ASSERT_EQ(chmod(store.c_str(), 0444), 0);
           ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
           return;
         }
         // Root writes whatever the modes say: the directory becomes a
         // read-only mount, in a mount namespace of this test process's own.
         ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
         ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
         ASSERT_EQ(mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr), 0);
         ASSERT_EQ(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                   0)
             << std::strerror(errno);
       },
       {},
       "cannot be written: it is read-only ("},
      // The size limit binds every file the process writes: its report goes
      // through a pipe, so only the store meets the limit.
      {"full",
       none,
       {"/bin/bash", "-c", "/usr/bin/prlimit --fsize=6000 \"$@\" | cat; exit \"${PIPESTATUS[0]}\"",
        "limited"},
       "(File too large)"},
      {"locked", none, {}, "is locked by another process (waited 5 s)", true},
      {"corrupt",
       [](const std::string&, const std::string& store) {
         std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
         file << std::string(100, '\x5a');
       },
       {},
       "is not a Kolmira history (not an SQLite database)"},
      {"newer",
       [](const std::string&, const std::string& store) {
         EXPECT_EQ(Sql(store, "PRAGMA user_version = 3"), "");
       },
       {},
       "was made by a newer kolmira-bench (schema version 3; this one reads up to 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + c.name;
    const std::string store = dir + "/history.db";
    ASSERT_EQ(Bench({"--history", store}).status, 0);
    c.spoil(dir, store);
    // Read before the lock is taken: closing any descriptor of the file
    // drops every POSIX lock this process holds on it, SQLite's included.
    const std::string before = Bytes(store);
    sqlite3* holder = nullptr;
    if (c.lock) {
      ASSERT_EQ(sqlite3_open(store.c_str(), &holder), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    for (const bool asJson : {false, true}) {
      const Finished run = Bench(asJson ? std::vector<std::string>{"--history", store, "--json"}
                                        : std::vector<std::string>{"--history", store},
                                 {}, c.wrapper);
      EXPECT_EQ(run.status, 1) << run.err;
      if (asJson) {
        EXPECT_FALSE(json::parse(run.out, nullptr, false).is_discarded()) << run.out;
      } else {
        EXPECT_THAT(Lines(run.out).back(), StartsWith("Kolmira score: ")) << run.out;
      }
      const auto lines = Lines(run.err, "kolmira-bench: ");
      ASSERT_EQ(lines.size(), 1U) << run.err;
      EXPECT_THAT(lines[0], StartsWith("kolmira-bench: history " + store + ": "));
      EXPECT_THAT(lines[0], HasSubstr(c.what));
      EXPECT_THAT(lines[0], ::testing::EndsWith("; the series is not stored"));
    }
    if (holder != nullptr) {
      sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
    }
    EXPECT_EQ(Bytes(store), before) << "the store changed";
  }
}

// Two processes on two displays append 50 series each at once: the busy
// timeout makes each wait for the other's transaction, and none is lost.
TEST_F(HistoryRunner, TwoProcessesAppendingAtOnceLoseNothing) {
  testx::XServer second(false);
  const std::string store = dir_ + "/shared.db";
  // Neither finds a store: they make it, its tables included, at once too.
  const std::string loop = std::string("for i in $(seq 50); do \"") + KOLMIRA_BENCH_EXE +
                           "\" --runs 1 --warmup 0 --history \"$0\" > /dev/null || exit 1; done";
  std::vector<std::unique_ptr<testx::Program>> loops;
  for (const std::string& display : {server_.Display(), second.Display()}) {
    loops.push_back(std::make_unique<testx::Program>(testx::Program::Options{
        .display = display, .arguments = {"-c", loop, store}, .executable = "/bin/sh"}));
  }
  // Each run of kolmira-bench takes 5 to 7 s on a loaded machine, and more
  // under the sanitizers: the bound is only against a hang, one for both
  // loops, as they run side by side.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(15);
  for (auto& each : loops) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    EXPECT_EQ(each->WaitExit(std::max(left, std::chrono::milliseconds(0))), 0) << each->Stderr();
  }
  EXPECT_EQ(Stored(store), 100U);
  EXPECT_EQ(Sql(store, "SELECT count(*) FROM runs"), "100");
  EXPECT_EQ(Sql(store, "PRAGMA integrity_check"), "ok");
}

// SIGKILL while a series of 50,000 runs is being appended: the store's
// write-ahead log has grown past SQLite's page cache (the transaction is
// writing) but holds no commit yet. The store is whole after, without that
// series.
TEST_F(HistoryRunner, AKillMidAppendLeavesAWholeStore) {
  const std::string store = dir_ + "/history.db";
  ASSERT_EQ(Bench({"--history", store}).status, 0);
  const std::string file = dir_ + "/large.json";
  {
    // Written as text: building 50,000 JSON objects is slow under the
    // sanitizers.
    std::ofstream out(file);
    out << R"({"program": "kolmira-bench", "runs": [)";
    for (int i = 1; i <= 50000; ++i) {
      out << (i > 1 ? "," : "") << R"({"run": )" << i
          << R"(, "score": 1000000, "precise_score": 1000000.5, "elapsed_ticks_ms": 92, )"
          << R"("elapsed_us": )" << 91700 + i % 1000
          << R"(, "phases_us": {"preparation": 40, "ellipses": 9000, "rectangles": 12000, )"
          << R"("lines": 15000, "tour": 26000}, "valid": true, "invalid_reasons": []})";
    }
    out << "]}\n";
  }
  testx::Program import({.arguments = {"history", "import", file, "--history", store},
                         .executable = KOLMIRA_BENCH_EXE});
  const std::string wal = store + "-wal";
  const auto walBytes = [&wal] {
    struct stat info {};
    return stat(wal.c_str(), &info) == 0 ? info.st_size : 0;
  };
  // The file is read and checked before anything is written: half a minute
  // under the sanitizers on a quiet machine, more on a loaded one.
  ASSERT_TRUE(testx::WaitUntil([&] { return walBytes() > (256 << 10); }, std::chrono::minutes(4)))
      << "the append never wrote 256 KiB: " << import.Stderr();
  import.Signal(SIGKILL);
  EXPECT_EQ(import.WaitExit(), 128 + SIGKILL);
  EXPECT_EQ(Sql(store, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Sql(store, "SELECT count(*) FROM series"), "1");
  EXPECT_EQ(Sql(store, "SELECT count(*) FROM runs"), "1");
  EXPECT_EQ(Stored(store), 1U);
}

}  // namespace
