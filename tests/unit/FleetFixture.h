// The fleet's tests on both stores: a series of one machine, and the
// fleet's queries answered plainly through List: what a store's own fleet
// queries must answer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HistoryFixture.h"
#include "app/history/store/Store.h"

namespace HistoryTest {

// A series of 5 runs around `ms` (a scatter of 0.3 %, its pattern turned by
// `n`) on the machine of `cpu`, `n` minutes into the day; `valid` none: a
// result never judged (as the floor's).
inline nlohmann::json FleetSeries(const std::string& cpu, double ms, int n,
                                  std::optional<bool> valid = true) {
  Model::TSeries report;
  report.Version = "1.0.0";
  report.ValidityChecked = valid.has_value();
  constexpr double kScatter[] = {0, 0.003, -0.002, 0.001, -0.003};
  for (int r = 0; r < 5; ++r) {
    report.Runs.push_back(
        RunOf(std::llround(ms * 1000 * (1 + kScatter[(r + n) % 5] + 0.0004 * (n % 3)))));
  }
  if (valid.has_value() && !*valid) report.InvalidReasons = {"the window was covered"};
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-18T%02d:%02d:00Z", n / 60, n % 60);
  report.Environment = Model::TEnvironment{.ServerVendor = "The X.Org Foundation",
                                           .ServerRelease = 12101007,
                                           .ScreenWidth = 1280,
                                           .ScreenHeight = 1024,
                                           .Depth = 24,
                                           .WindowManager = "Openbox",
                                           .Compositing = false,
                                           .PixelsPerInch = 96,
                                           .FontFamily = "DejaVu Sans",
                                           .FontFile = "/usr/share/fonts/dejavu.ttf",
                                           .CpuModel = cpu,
                                           .CpuCount = 8,
                                           .MemoryMib = 16000,
                                           .Kernel = "Linux 6.1.0 x86_64",
                                           .TimeUtc = std::string(time)};
  return ResultOf(report);
}

// The reference answers of the fleet's queries, from List alone: what a
// store's own queries must give.
inline std::vector<History::TStoredSeries> AllThatPass(History::TStore& store,
                                                       History::TFilter filter) {
  filter.Limit.reset();
  return store.List(filter);
}

inline std::vector<History::TMachineCount> PlainMachines(History::TStore& store,
                                                         const History::TFilter& filter) {
  std::map<std::pair<std::string, std::optional<std::string>>, std::int64_t> counts;
  for (const History::TStoredSeries& series : AllThatPass(store, filter))
    if (series.Summary.MachineKey) ++counts[{*series.Summary.MachineKey, series.Summary.SetupKey}];
  std::vector<History::TMachineCount> machines;
  for (const auto& [key, count] : counts) machines.push_back({key.first, key.second, count});
  return machines;
}

// Valid, or never judged.
inline bool Pooled(const History::TSeriesSummary& s) {
  return s.MachineKey && s.PreciseScore && s.Valid.value_or(true);
}

inline std::vector<History::TStoredSeries> PlainNewestScored(History::TStore& store,
                                                             const History::TFilter& filter,
                                                             std::int64_t perKey) {
  std::map<std::pair<std::string, std::optional<std::string>>, std::vector<History::TStoredSeries>>
      byKey;
  for (History::TStoredSeries& series : AllThatPass(store, filter)) {
    if (!Pooled(series.Summary)) continue;
    auto& kept = byKey[{*series.Summary.MachineKey, series.Summary.SetupKey}];
    if (std::int64_t(kept.size()) < perKey) kept.push_back(std::move(series));
  }
  std::vector<History::TStoredSeries> newest;
  for (auto& [key, kept] : byKey)
    for (History::TStoredSeries& series : kept) newest.push_back(std::move(series));
  return newest;
}

// Each filter's answers of `store` to both queries (the newest 1, 5 and
// 20 of each key) against the plain ones.
inline void ExpectFleetQueriesAsPlain(History::TStore& store,
                                      const std::vector<History::TFilter>& filters) {
  for (const History::TFilter& filter : filters) {
    SCOPED_TRACE(filter.Label.value_or("-") + " " + filter.Since.value_or("-"));
    const auto machines = store.Machines(filter);
    const auto expected = PlainMachines(store, filter);
    ASSERT_EQ(machines.size(), expected.size());
    for (std::size_t i = 0; i < machines.size(); ++i) {
      EXPECT_EQ(machines[i].Key, expected[i].Key);
      EXPECT_EQ(machines[i].SetupKey, expected[i].SetupKey);
      EXPECT_EQ(machines[i].Series, expected[i].Series);
    }
    for (const std::int64_t perKey : {1, 5, 20}) {
      std::vector<std::int64_t> ids;
      std::vector<std::int64_t> expectedIds;
      for (const auto& s : store.NewestScored(filter, perKey)) ids.push_back(s.Id);
      for (const auto& s : PlainNewestScored(store, filter, perKey)) expectedIds.push_back(s.Id);
      EXPECT_EQ(ids, expectedIds) << "per key " << perKey;
    }
  }
}

}  // namespace HistoryTest
