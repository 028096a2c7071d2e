// The fleet's tests on both stores: a series of one machine, and a store
// that answers the fleet's queries with the interface's plain defaults
// (through List), wrapping a real one: what a store's own fleet queries
// must answer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HistoryFixture.h"
#include "app/history/Store.h"

namespace HistoryTest {

// A series of 5 runs around `ms` (a scatter of 0.3 %, its pattern turned by
// `n`) on the machine of `cpu`, `n` minutes into the day.
inline nlohmann::json FleetSeries(const std::string& cpu, double ms, int n, bool valid = true) {
  Model::TSeries report;
  report.Version = "1.0.0";
  report.ValidityChecked = true;
  constexpr double kScatter[] = {0, 0.003, -0.002, 0.001, -0.003};
  for (int r = 0; r < 5; ++r) {
    report.Runs.push_back(
        RunOf(std::llround(ms * 1000 * (1 + kScatter[(r + n) % 5] + 0.0004 * (n % 3)))));
  }
  if (!valid) report.InvalidReasons = {"the window was covered"};
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-18T%02d:%02d:00Z", n / 60, n % 60);
  report.Environment = Model::TEnvironment{"The X.Org Foundation",
                                           12101007,
                                           1280,
                                           1024,
                                           24,
                                           "Openbox",
                                           96,
                                           "DejaVu Sans",
                                           "/usr/share/fonts/dejavu.ttf",
                                           cpu,
                                           8,
                                           "Linux 6.1.0 x86_64",
                                           std::string(time)};
  return ResultOf(report);
}

class TPlainStore final : public History::TStore {
 public:
  explicit TPlainStore(History::TStore& inner) : Inner_(inner) {}
  const std::string& Name() const override { return Inner_.Name(); }
  History::TAppended Append(const History::TNewSeries& s) override { return Inner_.Append(s); }
  using TStore::List;
  std::vector<History::TStoredSeries> List(const History::TFilter& f) override {
    return Inner_.List(f);
  }
  History::TStoredSeries Find(const std::string& s) override { return Inner_.Find(s); }
  nlohmann::json Result(std::int64_t id) override { return Inner_.Result(id); }
  std::string ResultText(std::int64_t id) override { return Inner_.ResultText(id); }
  nlohmann::json Document(std::int64_t id) override { return Inner_.Document(id); }
  std::vector<History::TRunPhases> RunPhases(std::int64_t id) override {
    return Inner_.RunPhases(id);
  }
  void ForEachRun(std::int64_t id,
                  const std::function<void(const History::TRunRow&)>& visit) override {
    Inner_.ForEachRun(id, visit);
  }
  std::unique_ptr<History::TStore> OpenReader() const override { return Inner_.OpenReader(); }
  std::vector<std::string> HeldUuids(const std::vector<std::string>& uuids) override {
    return Inner_.HeldUuids(uuids);
  }
  void ForEach(const std::function<void(const History::TStoredSeries&)>& visit) override {
    Inner_.ForEach(visit);
  }

 private:
  History::TStore& Inner_;
};

// Each filter's answers of `store` to both queries (the newest 1, 5 and
// 20 of each key) against the plain ones.
inline void ExpectFleetQueriesAsPlain(History::TStore& store,
                                      const std::vector<History::TFilter>& filters) {
  TPlainStore plain(store);
  for (const History::TFilter& filter : filters) {
    SCOPED_TRACE(filter.Label.value_or("-") + " " + filter.Since.value_or("-"));
    const auto machines = store.Machines(filter);
    const auto expected = plain.Machines(filter);
    ASSERT_EQ(machines.size(), expected.size());
    for (std::size_t i = 0; i < machines.size(); ++i) {
      EXPECT_EQ(machines[i].Key, expected[i].Key);
      EXPECT_EQ(machines[i].Series, expected[i].Series);
    }
    for (const std::int64_t perKey : {1, 5, 20}) {
      std::vector<std::int64_t> ids;
      std::vector<std::int64_t> expectedIds;
      for (const auto& s : store.NewestScored(filter, perKey)) ids.push_back(s.Id);
      for (const auto& s : plain.NewestScored(filter, perKey)) expectedIds.push_back(s.Id);
      EXPECT_EQ(ids, expectedIds) << "per key " << perKey;
    }
  }
}

}  // namespace HistoryTest
