// The times of the history page: the store's ISO 8601 UTC times read into
// seconds, shown to the minute, and the calendar periods its charts' time
// axis marks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace History {

// Seconds since 1970-01-01T00:00:00Z of "YYYY-MM-DDTHH:MM[:SS[.fff]]"
// with "Z", "+HH:MM", "-HH:MM" or no zone (UTC); a space may stand for the
// "T". Nothing for any other text.
std::optional<std::int64_t> UtcSeconds(std::string_view iso);

// "2026-12-18 17:40": the time to the minute, as a tooltip names a series.
std::string MinuteText(std::int64_t seconds);

// A step of the calendar the time axis is marked in: Count hours, days,
// weeks (from Monday), months or years.
struct TCalendarStep {
  enum class TUnit { Hour, Day, Week, Month, Year } Unit = TUnit::Day;
  int Count = 1;
};

// The shortest step of the calendar that cuts `spanSeconds` into at most
// `periods` periods (a year's multiples past the longest).
TCalendarStep StepFor(std::int64_t spanSeconds, std::size_t periods);

// The period of `step` that `seconds` falls in, as a number that grows by
// one from each period to the next.
std::int64_t PeriodOf(std::int64_t seconds, const TCalendarStep& step);

// The name of the period `seconds` falls in: "12-18 17:00" for hours,
// "2026-12-18" for days and weeks (its first day), "2026-12" for months,
// "2026" for years.
std::string PeriodText(std::int64_t seconds, const TCalendarStep& step);

// A mark of the time axis: from series Index on, the period Text.
struct TTimeTick {
  std::size_t Index = 0;
  std::string Text;
};

// The marks of a chart whose series have the times `times` (oldest first;
// one that cannot be read is passed over): one at the first series, and
// one at each series in another period of the calendar than the series
// before it, the step of the calendar the shortest that cuts the span from
// the first time to the last into at most `periods` periods.
std::vector<TTimeTick> TimeTicks(const std::vector<std::string>& times, std::size_t periods);

}  // namespace History
