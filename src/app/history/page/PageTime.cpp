/*
 * Reads ISO times into seconds since 1970 UTC and chooses where a time axis gets its marks.
 * TimeTicks drives the work: it parses each time, lets StepFor choose a calendar step from the
 * span, numbers each time's period with PeriodOf, and writes a tick where that number changes.
 * PeriodText turns a period number back into the date it starts on, so its arithmetic must mirror
 * PeriodOf's. Times before 1970 are negative, which is why divisions of times go through FloorDiv.
 */
#include "app/history/page/PageTime.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace History {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kMonth = 2629746;  // a month and a year on average
constexpr std::int64_t kYear = 31556952;

// The `count` digits at `at` as a number; -1 when any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Checks the length first, so callers may ask for positions past the end and get -1.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Seconds east of UTC of the zone at the end of `rest` ("", "Z", "+01:00").
std::optional<std::int64_t> ZoneOffset(std::string_view rest) {
  if (rest.empty() || rest == "Z") return 0;
  // Only the six-character form is accepted: "+0100" and "+01" make the whole time unreadable.
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return {};
  const int hours = Digits(rest, 1, 2);
  const int minutes = Digits(rest, 4, 2);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return {};
  const std::int64_t offset = hours * kHour + std::int64_t{minutes} * 60;
  return rest[0] == '+' ? offset : -offset;
}

// C++ division rounds toward zero. One second before 1970 must fall on day -1: -1 / 86400 is 0,
// and the correction makes it -1.
std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by != 0 && (value < 0) != (by < 0) ? 1 : 0);
}

year_month_day DateOf(std::int64_t seconds) {
  return year_month_day{sys_days{days{FloorDiv(seconds, kDay)}}};
}

// Counts months from January of year 0, so January 2024 is 2024 * 12 + 0 = 24288.
std::int64_t MonthsOf(std::int64_t seconds) {
  const year_month_day date = DateOf(seconds);
  return std::int64_t(int(date.year())) * 12 + unsigned(date.month()) - 1;
}

}  // namespace

std::optional<std::int64_t> UtcSeconds(std::string_view iso) {
  const int year = Digits(iso, 0, 4);
  const int month = Digits(iso, 5, 2);
  const int day = Digits(iso, 8, 2);
  const int hour = Digits(iso, 11, 2);
  const int minute = Digits(iso, 14, 2);
  // The digit checks must stay first: a minute that was read proves at least 16 characters, which
  // makes iso[4] to iso[13] valid to index.
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || iso[4] != '-' ||
      iso[7] != '-' || (iso[10] != 'T' && iso[10] != ' ') || iso[13] != ':' || hour > 23 ||
      minute > 59)
    return {};
  std::size_t at = 16;
  int second = 0;
  if (at < iso.size() && iso[at] == ':') {
    second = Digits(iso, at + 1, 2);
    // Allows 60 for a leap second, which then counts as the first second of the next minute.
    if (second < 0 || second > 60) return {};
    at += 3;
    if (at < iso.size() && iso[at] == '.') {
      // The fraction is skipped, not rounded.
      do ++at;
      while (at < iso.size() && iso[at] >= '0' && iso[at] <= '9');
    }
  }
  // `at` cannot pass the end here, since it moves only over characters already read; substr would
  // throw otherwise.
  const std::optional<std::int64_t> offset = ZoneOffset(iso.substr(at));
  const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                            std::chrono::day(unsigned(day))};
  // ok() refuses dates that don't exist, such as February 30 or month 13.
  if (!offset || !date.ok()) return {};
  const std::int64_t daysSinceEpoch = sys_days(date).time_since_epoch().count();
  // The offset is subtracted because the text gives local time: 01:00 at +01:00 is 00:00 UTC.
  return daysSinceEpoch * kDay + hour * kHour + std::int64_t{minute} * 60 + second - *offset;
}

std::string MinuteText(std::int64_t seconds) {
  const year_month_day date = DateOf(seconds);
  // Flooring keeps this within 0 .. kDay - 1 before 1970 too.
  const std::int64_t inDay = seconds - FloorDiv(seconds, kDay) * kDay;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(inDay / kHour),
                int(inDay % kHour / 60));
  return text;
}

// Picks the finest step that keeps the span under `periods` whole lengths. Ten days with 6
// periods: 12 hours gives 20, one day 10, two days 5, so two days is chosen. The table must stay
// sorted by length, as the first match wins. The span may start inside a period, so one more than
// `periods` can be touched.
TCalendarStep StepFor(std::int64_t spanSeconds, std::size_t periods) {
  using TUnit = TCalendarStep::TUnit;
  // Each step with its length in seconds.
  static constexpr std::array<std::pair<TCalendarStep, std::int64_t>, 14> kSteps{{
      {{TUnit::Hour, 1}, kHour},
      {{TUnit::Hour, 2}, 2 * kHour},
      {{TUnit::Hour, 3}, 3 * kHour},
      {{TUnit::Hour, 6}, 6 * kHour},
      {{TUnit::Hour, 12}, 12 * kHour},
      {{TUnit::Day, 1}, kDay},
      {{TUnit::Day, 2}, 2 * kDay},
      {{TUnit::Week, 1}, 7 * kDay},
      {{TUnit::Month, 1}, kMonth},
      {{TUnit::Month, 2}, 2 * kMonth},
      {{TUnit::Month, 3}, 3 * kMonth},
      {{TUnit::Month, 6}, 6 * kMonth},
      {{TUnit::Year, 1}, kYear},
      {{TUnit::Year, 2}, 2 * kYear},
  }};
  const auto count = std::int64_t(std::max<std::size_t>(periods, 1));
  for (const auto& [step, length] : kSteps)
    if (spanSeconds / length < count) return step;
  // Past the table the step grows in whole years: 100 average years with 5 periods give 100 / 5 +
  // 1 = 21. The cap keeps the number within int.
  const std::int64_t years = spanSeconds / kYear / count + 1;
  return {TUnit::Year, int(std::min<std::int64_t>(years, 10000))};
}

// Numbers are only comparable under the same step. Months and years are counted on the calendar,
// not by the average lengths StepFor uses.
std::int64_t PeriodOf(std::int64_t seconds, const TCalendarStep& step) {
  using TUnit = TCalendarStep::TUnit;
  switch (step.Unit) {
    case TUnit::Hour:
      return FloorDiv(seconds, step.Count * kHour);
    case TUnit::Day:
      return FloorDiv(seconds, step.Count * kDay);
    case TUnit::Week:  // 1970-01-01 was a Thursday: weeks from Monday 1969-12-29
      // Day 3, a Sunday, gives (3 + 3) / 7 = 0, and day 4, the Monday after it, gives 1.
      return FloorDiv(FloorDiv(seconds, kDay) + 3, std::int64_t{7} * step.Count);
    case TUnit::Month:
      return FloorDiv(MonthsOf(seconds), step.Count);
    case TUnit::Year:
      return FloorDiv(int(DateOf(seconds).year()), step.Count);
  }
  return 0;
}

std::string PeriodText(std::int64_t seconds, const TCalendarStep& step) {
  using TUnit = TCalendarStep::TUnit;
  // The text names the period's start, not the given time: with a two-year step, 2023 is in period
  // 1011 and reads "2022".
  const std::int64_t period = PeriodOf(seconds, step);
  char text[40];
  if (step.Unit == TUnit::Hour || step.Unit == TUnit::Day || step.Unit == TUnit::Week) {
    const std::int64_t start = step.Unit == TUnit::Hour  ? period * step.Count * kHour
                               : step.Unit == TUnit::Day ? period * step.Count * kDay
                                                         : (period * 7 * step.Count - 3) * kDay;
    const year_month_day date = DateOf(start);
    if (step.Unit == TUnit::Hour)
      std::snprintf(text, sizeof text, "%02u-%02u %02d:00", unsigned(date.month()),
                    unsigned(date.day()), int((start - FloorDiv(start, kDay) * kDay) / kHour));
    else
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
                    unsigned(date.day()));
  } else if (step.Unit == TUnit::Month) {
    // March 2024 is month 24290; by threes that is period 8096, which starts at month 24288 and
    // reads "2024-01".
    const std::int64_t months = period * step.Count;
    std::snprintf(text, sizeof text, "%04d-%02d", int(FloorDiv(months, 12)),
                  int(months - FloorDiv(months, 12) * 12 + 1));
  } else {
    std::snprintf(text, sizeof text, "%04d", int(period * step.Count));
  }
  return text;
}

std::vector<TTimeTick> TimeTicks(const std::vector<std::string>& times, std::size_t periods) {
  std::vector<std::pair<std::size_t, std::int64_t>> known;
  for (std::size_t i = 0; i < times.size(); ++i)
    if (const std::optional<std::int64_t> seconds = UtcSeconds(times[i]))
      known.emplace_back(i, *seconds);
  // Without this, the iterators below would point at the end and be dereferenced.
  if (known.empty()) return {};
  // Looks for the extremes instead of taking the ends, so the span is not negative even if the
  // times are out of order.
  const auto [first, last] = std::minmax_element(
      known.begin(), known.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const TCalendarStep step = StepFor(last->second - first->second, periods);
  std::vector<TTimeTick> ticks;
  std::optional<std::int64_t> period;
  for (const auto& [index, seconds] : known) {
    const std::int64_t now = PeriodOf(seconds, step);
    // The empty optional equals no number, so the first readable time always gets a tick. Only the
    // previous period is compared: if times go back, a period can be marked again.
    if (period == now) continue;
    period = now;
    // `index` is the place in `times`, so unreadable times don't shift the ticks after them.
    ticks.push_back({index, PeriodText(seconds, step)});
  }
  return ticks;
}

}  // namespace History
