/*
 * Runs the benchmark program as a child process and makes the data its history commands work on. A
 * test fills a local SQLite store through AddSeries, which takes its result from ResultOf, starts
 * the program through Bench and reads a server back through Query. The helpers share no state:
 * they meet only in the stores and servers that their arguments name.
 */
#include "PushFixture.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdio>
#include <memory>

#include "app/history/store/sqlite/SqliteStore.h"

namespace PushTest {

using nlohmann::json;

testx::Program::Options BenchOptions(std::vector<std::string> arguments,
                                     std::vector<std::string> environment,
                                     const std::string& display) {
  return {.display = display,
          .arguments = std::move(arguments),
          .environment = std::move(environment),
          .executable = KOLMIRA_BENCH_EXE};
}

TFinished Bench(std::vector<std::string> arguments, std::vector<std::string> environment,
                const std::string& display) {
  testx::Program program(BenchOptions(std::move(arguments), std::move(environment), display));
  // An exit code is never negative, so -1 marks a program that gave none within kBenchWait.
  const auto status = program.WaitExit(kBenchWait);
  return {status.value_or(-1), program.Stdout(), program.Stderr()};
}

std::string TimeOf(int n) {
  char text[32];
  // Second 3725 gives 01:02:05; 86400 wraps round to 00:00:00 of the same day.
  std::snprintf(text, sizeof text, "2026-12-18T%02d:%02d:%02dZ", n / 3600 % 24, n / 60 % 60,
                n % 60);
  return text;
}

json ResultOf(const std::string& time, int runs) {
  json result = HistoryTest::FullResult(time);
  json& list = result.at("runs");
  // A copy, since the next line empties the list inside `result` that `list` refers to.
  const json first = list.at(0);
  list = json::array();
  for (int i = 0; i < runs; ++i) {
    json run = first;
    run["run"] = i + 1;
    run["elapsed_us"] = 37000 + i;
    list.push_back(std::move(run));
  }
  return result;
}

std::string AddSeries(const std::string& path, const std::string& time, int runs,
                      std::optional<std::string> label) {
  History::TSqliteStore store(path, History::TAccess::Append);
  return store
      .Append({.Result = ResultOf(time, runs),
               .Label = std::move(label),
               .CommandLine = {"kolmira-bench", "--runs", std::to_string(runs)},
               .StoredUtc = time})
      .Uuid;
}

std::string Query(const std::string& conninfo, const std::string& sql) {
  const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(conninfo.c_str()),
                                                                &PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect: " << PQerrorMessage(connection.get());
    return {};
  }
  const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                             &PQclear);
  // Only a statement that returns rows passes: a plain INSERT ends in PGRES_COMMAND_OK and fails
  // the test.
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(connection.get());
    return {};
  }
  // A NULL reads as "" too, like no row at all. The text becomes a string before PQclear frees it.
  return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
}

}  // namespace PushTest
