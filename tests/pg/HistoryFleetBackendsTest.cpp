// The fleet's queries on the PostgreSQL store (a database on the tests'
// private server): the count per machine key and the newest valid series
// of each key, answered by the server's own queries as the interface's
// plain ones answer them.
#include <gtest/gtest.h>

#include <sstream>

#include "FleetFixture.h"
#include "PgServer.h"
#include "app/history/HistoryCommand.h"
#include "app/history/store/OpenStore.h"

namespace {

TEST(HistoryFleetOnTheServer, AnswersTheFleetQueriesAsThePlainOnes) {
  PgTest::TDatabase database;
  const std::string target = database.Target();
  {
    const char* argv[] = {"history", "migrate", "--history", target.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(History::Run(4, argv, out, err, {}), 0) << err.str();
  }
  const auto store = History::OpenStore(target, History::TAccess::Append);
  // Machine one: 25 valid series of A (more than the 20 asked for) with 2
  // not valid among them, then 3 of B; machine two: 4 of B, and one never
  // judged, which is pooled as a valid one is.
  int n = 0;
  for (int i = 0; i < 27; ++i)
    store->Append({HistoryTest::FleetSeries("CPU one", 40, n++, i % 10 != 3), std::string("A")});
  for (int i = 0; i < 3; ++i)
    store->Append({HistoryTest::FleetSeries("CPU one", 38, n++), std::string("B")});
  for (int i = 0; i < 4; ++i)
    store->Append({HistoryTest::FleetSeries("CPU two", 30, n++), std::string("B")});
  store->Append({HistoryTest::FleetSeries("CPU two", 30, n++, std::nullopt), std::string("B")});

  const std::string two = *store->Find("latest").Summary.MachineKey;
  HistoryTest::ExpectFleetQueriesAsPlain(*store, {{},
                                                  {.Label = std::string("A")},
                                                  {.MachineKey = two, .Label = std::string("B")},
                                                  {.Since = std::string("2026-12-18T00:05:00Z"),
                                                   .Until = std::string("2026-12-18T00:28:00Z")},
                                                  {.MachineKey = std::string("none such")}});
  EXPECT_EQ(store->NewestScored({}, 20).size(), 20U + 5);
  const auto a = store->NewestScored({.Label = std::string("A")}, 20);
  ASSERT_EQ(a.size(), 20U) << "25 of A are valid, the newest 20 asked for";
  EXPECT_EQ(a.front().Id, 27);
  EXPECT_GT(a.front().TimeUtc, a.back().TimeUtc);
  const auto machines = store->Machines({});
  ASSERT_EQ(machines.size(), 2U);
  EXPECT_EQ(machines[0].Series + machines[1].Series, 35);
}

}  // namespace
