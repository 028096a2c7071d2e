// kolmira-bench's judgement of a series from what its meter saw: one reason
// per fault of a run, and for the series one per kind of fault, naming the
// runs that had it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/runner/Validity.h"

namespace {

using Runner::TRunChecks;
using Runner::TRunRecord;
using Strings = std::vector<std::string>;

// Hand-built checks go to the two reason builders and the whole returned list is compared, so the
// wording, order and number of reasons are all pinned. Single-run tests pass a TRunChecks
// directly; series tests wrap each one with RunWith, which leaves the rest of the record at its
// defaults. A run's place in the vector, counted from 1, is the number the series' reasons give
// it. Fields a test leaves out keep their defaults, which must therefore count as no fault.
TRunRecord RunWith(const TRunChecks& checks) {
  TRunRecord record;
  record.Checks = checks;
  return record;
}

Model::TSeries SeriesOf(std::vector<TRunRecord> runs) {
  Model::TSeries series;
  series.Runs = std::move(runs);
  return series;
}

TEST(Validity, EachFaultOfARunIsOneReason) {
  EXPECT_EQ(Runner::RunInvalidReasons({}), Strings{});
  EXPECT_EQ(Runner::RunInvalidReasons({.FullyVisibleAtStart = false}),
            Strings{"the window was not fully visible when the run started"});
  // The count chooses singular or plural: 1 gives "move was", 7 gives "errors occurred". The
  // parentheses around the expected list keep the macro from splitting it at its comma.
  EXPECT_EQ(Runner::RunInvalidReasons({.MovesNotCarriedOut = 1, .ProtocolErrors = 7}),
            (Strings{"1 window move was not carried out by the window manager",
                     "7 X protocol errors occurred"}));
}

TEST(Validity, TheSeriesNamesTheRunsOfEachFaultAsRanges) {
  const std::vector<TRunRecord> runs{
      RunWith({.MovesNotCarriedOut = 2}),
      RunWith({.MovesNotCarriedOut = 3}),
      RunWith({}),
      RunWith({.FullyVisibleAtStart = false, .MovesNotCarriedOut = 1}),
      RunWith({.ProtocolErrors = 1}),
      RunWith({.MovesNotCarriedOut = 4}),
      RunWith({.MovesNotCarriedOut = 4})};
  EXPECT_EQ(Runner::SeriesInvalidReasons(SeriesOf(runs)),
            (Strings{"the window was not fully visible at the start of run 4",
                     "window moves were not carried out by the window manager in runs 1-2, 4, "
                     "6-7 (14 in all)",
                     "X protocol errors occurred in run 5 (1 in all)"}));
  EXPECT_EQ(Runner::SeriesInvalidReasons(SeriesOf({RunWith({}), RunWith({})})), Strings{});
}

// The manager before the change and after it, "none" for no manager; the
// series' reason from the first change's manager to the last one's.
TEST(Validity, AWindowManagerChangeNamesTheManagers) {
  EXPECT_EQ(Runner::RunInvalidReasons({.WindowManagerChanged = true,
                                       .WindowManagerBefore = "",
                                       .WindowManagerAfter = "Openbox"}),
            Strings{"the window manager changed during the run (none -> Openbox)"});
  EXPECT_EQ(Runner::RunInvalidReasons({.WindowManagerChanged = true,
                                       .WindowManagerBefore = "Openbox",
                                       .WindowManagerAfter = "Openbox"}),
            Strings{"the window manager (Openbox) took over or gave up the window during the run"});
  const std::vector<TRunRecord> runs{RunWith({}),
                                     RunWith({.WindowManagerChanged = true,
                                              .WindowManagerBefore = "",
                                              .WindowManagerAfter = "unnamed (no EWMH)"}),
                                     RunWith({.WindowManagerChanged = true,
                                              .WindowManagerBefore = "unnamed (no EWMH)",
                                              .WindowManagerAfter = "Openbox"}),
                                     RunWith({})};
  EXPECT_EQ(Runner::SeriesInvalidReasons(SeriesOf(runs)),
            Strings{"the window manager changed during runs 2-3 (none -> Openbox)"});
  // Replaced: the old one gave the window back, one of the same name took it.
  const std::vector<TRunRecord> replaced{RunWith({.WindowManagerChanged = true,
                                                  .WindowManagerBefore = "Openbox",
                                                  .WindowManagerAfter = ""}),
                                         RunWith({.WindowManagerChanged = true,
                                                  .WindowManagerBefore = "",
                                                  .WindowManagerAfter = "Openbox"})};
  EXPECT_EQ(
      Runner::SeriesInvalidReasons(SeriesOf(replaced)),
      Strings{"the window manager (Openbox) took over or gave up the window during runs 1-2"});
}

// Judging a series gives each run its reasons and the series one per kind
// of its runs' faults, then one per point of the verification that
// differs: the series' own fault, which no run has.
TEST(Validity, JudgingASeriesMarksItsRunsAndItself) {
  Model::TSeries series = SeriesOf({RunWith({}), RunWith({.ProtocolErrors = 2})});
  series.Verification.emplace();
  series.Verification->Points = {{"the ellipses", 0, "", ""},
                                 {"the first line fan", 17, "a.png", "b.png"},
                                 {"the second line fan", 240000, "c.png", "d.png"}};
  Runner::Judge(series);
  EXPECT_TRUE(series.ValidityChecked);
  EXPECT_EQ(series.Runs[0].InvalidReasons, Strings{});
  EXPECT_EQ(series.Runs[1].InvalidReasons, Strings{"2 X protocol errors occurred"});
  EXPECT_EQ(series.InvalidReasons,
            (Strings{"X protocol errors occurred in run 2 (2 in all)",
                     "the drawing differs from the reference after the first line fan in 17 pixels",
                     "the drawing differs from the reference after the second line fan in 240000 "
                     "pixels"}));
  series.Runs[1].Checks = {};
  series.Verification->Points.resize(1);
  Runner::Judge(series);
  EXPECT_EQ(series.Runs[1].InvalidReasons, Strings{});
  EXPECT_EQ(series.InvalidReasons, Strings{}) << "valid again";
}

}  // namespace
