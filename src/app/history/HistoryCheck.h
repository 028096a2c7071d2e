// `history check`: the CI gate. The newest series of the store against
// the history of its own machine key, with compare's statistics.
//
// The history is the valid series of the newest one's machine key before
// it, since the last step StepDetection finds in their scores (a level
// that changed on purpose, a new driver, is the level to hold), the newest
// kMaxHistory of them. They are pooled as one base of several series, so
// compare judges the newest series' median as one more draw of what its
// series' medians vary by (a prediction interval, SeriesSpread.h), not by
// the runs within one: a drift between series that is normal for this
// machine is no regression.
//
// Exit statuses (app/ExitStatus.h): kExitDone no regression (or too little
// history to tell: fewer than kMinHistory series, said so); kExitNotValid
// the newest series is not valid; kExitSlower it is significantly slower in
// total than its history, beyond the threshold.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "app/compare/Comparison.h"
#include "app/history/store/Store.h"
#include "app/stats/StepDetection.h"

namespace History {

inline constexpr std::size_t kMinHistory = 3;
inline constexpr std::size_t kMaxHistory = 20;
// Steps are looked for among this many series before the newest.
inline constexpr std::size_t kStepWindow = 200;

struct TCheckCommand {
  bool Json = false;
  Runner::Compare::TSettings Settings;
};

enum class TCheckVerdict { Passed, TooLittleHistory, NotValid, Regression };

struct TCheckResult {
  TStoredSeries Newest;
  std::vector<TStoredSeries> History;  // oldest first
  std::optional<TStep> Step;           // the last step, where History starts
  std::optional<TStoredSeries> StepSeries;
  std::optional<Runner::Compare::TCompareReport> Report;  // History against Newest
  TCheckVerdict Verdict = TCheckVerdict::Passed;
  int Exit = App::kExitDone;
};

// Throws EStoreError when the store has no series or one is unusable.
TCheckResult CheckNewest(TStore& store, const Runner::Compare::TSettings& settings);

int Check(TStore& store, const TCheckCommand& command, std::ostream& out);

}  // namespace History
