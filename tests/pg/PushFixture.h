// What the push tests share: kolmira-bench as a child process, local
// SQLite stores of made-up series, and a query on any server as another
// client would run it.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "HistoryFixture.h"
#include "harness/Program.h"

namespace PushTest {

constexpr auto kBenchWait = std::chrono::seconds(90);

struct TFinished {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// kolmira-bench with `arguments` to its end, `environment` over the test's
// (no display unless one is given).
TFinished Bench(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                const std::string& display = "");
testx::Program::Options BenchOptions(std::vector<std::string> arguments,
                                     std::vector<std::string> environment = {},
                                     const std::string& display = "");

// The n-th second after 2026-12-18T00:00:00Z, as results carry times.
std::string TimeOf(int n);

// A runner's result of `runs` runs (each one made a little different, so
// that no two series' results are the same), whose runs started at `time`.
nlohmann::json ResultOf(const std::string& time, int runs = 3);

// Appends one series to the SQLite store at `path` as the runner would
// (a label, a command line, stored at `time`); returns its UUID.
std::string AddSeries(const std::string& path, const std::string& time, int runs = 3,
                      std::optional<std::string> label = std::nullopt);

// The first column of the first row of constant SQL run with libpq on the
// connection `conninfo` ("" after one failure added to the test).
std::string Query(const std::string& conninfo, const std::string& sql);

// Series whose stored run count is not the number of their runs' rows:
// what a series half written would leave.
inline constexpr const char* kBrokenSeries =
    "SELECT count(*) FROM series s WHERE s.runs <> "
    "(SELECT count(*) FROM runs r WHERE r.series_id = s.id)";

}  // namespace PushTest
