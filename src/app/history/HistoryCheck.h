// `history check`: the CI gate. One series (the named one, or the newest
// this machine stored) against the level of its machine and setup
// (CheckBaseline.h), with compare's statistics: the level's series are
// pooled as one base of several series, so compare judges the series'
// median as one more draw of what the level's series' medians vary by (a
// prediction interval, SeriesSpread.h), not by the runs within one: a
// drift between series that is normal for this machine is no regression.
//
// Exit statuses (app/ExitStatus.h): kExitDone no regression (or too little
// history to tell: a level of fewer than kMinHistory series, said so);
// kExitNotValid the series is not valid; kExitSlower it is significantly
// slower in total than its level, beyond the threshold, and stays so on
// every check until `history accept` takes a new level.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/ExitStatus.h"
#include "app/compare/Comparison.h"
#include "app/history/CheckBaseline.h"
#include "app/history/CheckExplain.h"
#include "app/history/store/Store.h"

namespace History {

struct TCheckCommand {
  bool Json = false;
  TCheckTarget Target;
  Runner::Compare::TSettings Settings;
};

enum class TCheckVerdict { Passed, TooLittleHistory, NotValid, Regression };

struct TCheckResult {
  TStoredSeries Series;                                   // the one judged
  std::optional<TBaseline> Baseline;                      // none when the series is not valid
  std::optional<Runner::Compare::TCompareReport> Report;  // the level against Series
  std::optional<TExplanation> Explanation;                // with Report
  TCheckVerdict Verdict = TCheckVerdict::Passed;
  int Exit = App::kExitDone;
};

// Throws EStoreError when no series is found or one cannot be used.
TCheckResult CheckSeries(TStore& store, const TCheckTarget& target,
                         const Runner::Compare::TSettings& settings);

int Check(TStore& store, const TCheckCommand& command, std::ostream& out);

}  // namespace History
