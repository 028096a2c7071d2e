// How noisy the machine was while a series ran, and whether the noise is
// what limits the series' precision: the load average before and after, the
// CPU frequency settings, the share of CPU time other processes took, and
// how much the runs' times varied and drifted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/runner/Precision.h"
#include "app/runner/SystemState.h"

namespace Runner {

using Model::TNoise;

std::optional<double> OthersPercent(const TSystemSample& before, const TSystemSample& after,
                                    bool serverKnown);
std::optional<double> VariationPercent(const std::vector<double>& times);
std::optional<double> TrendPercent(const std::vector<double>& times);

// Above these the noise is reported as limiting a series.
inline constexpr double kNoisyVariationPercent = 10;  // as pyperf's check
inline constexpr double kNoisyOthersPercent = 5;

// The noise of a series whose measured runs took `times`, between the
// samples `before` and `after`.
TNoise NoiseOf(const TSystemSample& before, const TSystemSample& after, int serverPid,
               const std::vector<double>& times);

// One line when the noise limits the precision: the goal was not reached,
// the times varied by more than kNoisyVariationPercent, or the halves'
// medians differ by more than twice the precision reached; it names what
// was seen and what the user can do: how much more time the goal would take
// at this variation, or, when the machine drifted, several series a side
// taken in turn, since more time cannot cancel a drift. Empty otherwise.
std::string NoiseWarning(const TNoise& noise, const TPrecision& precision);

// The machine's own checks, without a series (kolmira-bench system): one
// line when other processes, the governor or boost would disturb a
// measurement; empty otherwise.
std::string SystemWarning(const TNoise& noise);

}  // namespace Runner
