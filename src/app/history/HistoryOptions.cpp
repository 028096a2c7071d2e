/*
 * Declares the shared command line options and checks their values and combinations. The Add
 * functions bind options to fields of the caller's TOptions or TSettings, which must therefore
 * outlive parsing. Validators such as IsoTime run during parsing and refuse single values; Refused
 * and Conflict look at the parsed outcome afterwards and return the text of a usage error, or an
 * empty string when there is none.
 */
#include "app/history/HistoryOptions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/io/Printable.h"

namespace History {

namespace {

// 2028 and 2000 are leap years; 2100 is not, being divisible by 100 but not by 400.
bool LeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// `month` must be 1 to 12, since it indexes the table directly; CalendarFault checks it first.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// The characters must be digits already, as stoi throws on anything else; IsoTime checks the shape
// before this is reached. A leading zero is harmless: "08" is read in base ten as 8.
int Number(const std::string& text, std::size_t at, std::size_t digits) {
  return std::stoi(text.substr(at, digits));
}

// What is wrong with a date and time of the right shape ("dddd-dd-dd",
// then "Tdd:dd:dd" or nothing); empty when it is one of the calendar and
// the clock. A leap second (:60) is refused: the runner's times come from
// the system clock, which never shows one.
std::string CalendarFault(const std::string& text) {
  const int year = Number(text, 0, 4);
  const int month = Number(text, 5, 2);
  const int day = Number(text, 8, 2);
  if (month < 1 || month > 12) return "there is no month " + std::to_string(month);
  if (day < 1 || day > DaysIn(year, month)) {
    return text.substr(0, 7) + " has no day " + std::to_string(day) + " (it has " +
           std::to_string(DaysIn(year, month)) + ")";
  }
  if (text.size() == 10) return {};
  const std::pair<const char*, int> clock[] = {{"hour", 23}, {"minute", 59}, {"second", 59}};
  for (std::size_t i = 0; i < std::size(clock); ++i) {
    // The fields lie three characters apart: in "2026-12-18T17:40:00Z" offsets 11, 14 and 17 give
    // 17, 40 and 0. Two digits cannot be negative, so only the upper bound is tested.
    const int value = Number(text, 11 + 3 * i, 2);
    if (value > clock[i].second)
      return "there is no " + std::string(clock[i].first) + " " + std::to_string(value);
  }
  return {};
}

// A time of ISO 8601 as results carry it ("2026-12-18T17:40:00Z") or a
// day ("2026-12-18"), of the calendar and the clock; `endOfDay` makes a
// day its last second.
CLI::Validator IsoTime(bool endOfDay) {
  return CLI::Validator(
      [endOfDay](std::string& text) -> std::string {
        static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
        const bool day = text.size() == 10;
        // The length is settled first, so the loop below never indexes past the end of kShape. A
        // day is compared with just the first ten characters of the shape.
        bool fits = day || text.size() == kShape.size();
        for (std::size_t i = 0; fits && i < text.size(); ++i) {
          // A "d" in the shape stands for one digit, and other characters must match exactly. The
          // cast is needed because isdigit is undefined for negative char values.
          fits = kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                  : text[i] == kShape[i];
        }
        const std::string shown = "\"" + App::Printable(text) + "\"";
        if (!fits) return shown + " is not a time as 2026-12-18 or 2026-12-18T17:40:00Z";
        if (const std::string fault = CalendarFault(text); !fault.empty())
          return shown + " is not a time: " + fault;
        // Changes the option's value itself, which is why IsoTime is attached with transform and
        // not check. "2026-12-18" becomes 00:00:00 for --since and 23:59:59 for --until, so giving
        // the same day to both covers all of it.
        if (day) text += endOfDay ? "T23:59:59Z" : "T00:00:00Z";
        return {};
      },
      "TIME");
}

// The list's options as a command's TListOptions names them, with the name
// a refusal gives.
constexpr std::pair<bool TListOptions::*, const char*> kListOptionNames[] = {
    {&TListOptions::Key, "--key"},     {&TListOptions::Label, "--label"},
    {&TListOptions::Since, "--since"}, {&TListOptions::Until, "--until"},
    {&TListOptions::Limit, "--limit"}, {&TListOptions::ByMachine, "--by-machine"}};

}  // namespace

void AddStoreOption(CLI::App& command, TOptions& options) {
  command
      .add_option("--history", options.Path,
                  "the history store: a file, or a PostgreSQL database as postgresql://... "
                  "(default $XDG_DATA_HOME/kolmira/history.db)")
      ->option_text("PATH|URI");
}

void AddListOptions(CLI::App& cli, TOptions& options, const TListOptions& takes) {
  if (takes.Key) {
    cli.add_option("--key,--machine", options.Filter.MachineKey, "only series of this machine key")
        ->option_text("KEY");
  }
  if (takes.Label) {
    // TakeAll keeps every label in the order given, and the first is the one the others are
    // compared with.
    cli.add_option("--label", options.Labels,
                   takes.Labels ? "only series of this label; given two or more times, every "
                                  "machine key's score under each label side by side, each "
                                  "against the first"
                                : "only series of this label")
        ->option_text("TEXT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  if (takes.ByMachine) {
    cli.add_flag("--by-machine", options.ByMachine,
                 "one line per machine key: its series, its newest, its last step");
  }
  if (takes.Since) {
    cli.add_option("--since", options.Filter.Since, "only series taken at or after this time")
        ->option_text("TIME")
        ->transform(IsoTime(false));
  }
  if (takes.Until) {
    cli.add_option("--until", options.Filter.Until, "only series taken at or before this time")
        ->option_text("TIME")
        ->transform(IsoTime(true));
  }
  if (takes.Limit) {
    cli.add_option("--limit", options.Filter.Limit, "the newest N series only")
        ->option_text("N")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40));
  }
}

std::string Refused(const CLI::App& top, const TOptions& options, const TListOptions& takes,
                    const std::string& command) {
  // `top` must have every option of the table registered, because get_option throws for an unknown
  // name. Only the first option that does not apply is reported.
  for (const auto& [taken, name] : kListOptionNames) {
    if (!(takes.*taken) && top.get_option(name)->count() > 0)
      return std::string(name) + " does not apply to " + command;
  }
  // The table knows --label only as given or not, so the number of labels needs its own test.
  if (!takes.Labels && options.Labels.size() > 1)
    return "two or more --label do not apply to " + command + ": give one";
  return {};
}

void AddGateOptions(CLI::App& command, Runner::Compare::TSettings& settings) {
  // Needed beside the range check because NaN compares false with both bounds and could slip
  // through. Text that is no number reads as 0 here and is left to the checks and conversion that
  // follow.
  const auto finite = CLI::Validator(
      [](std::string& text) -> std::string {
        const double value = std::strtod(text.c_str(), nullptr);
        return std::isfinite(value) ? std::string()
                                    : "\"" + App::Printable(text) + "\" is not finite";
      },
      "DECIMAL");
  command
      .add_option("--threshold", settings.ThresholdPercent,
                  "exit 5 when significantly slower in total by more than this (default 5)")
      ->check(finite)
      ->check(CLI::Range(0.0, 1e6))
      ->option_text("PERCENT");
  command.add_option("--alpha", settings.Alpha, "significance level of the test (default 0.05)")
      ->check(finite)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            const double alpha = std::strtod(text.c_str(), nullptr);
            return alpha > 0 && alpha < 1 ? std::string() : "is not above 0 and below 1";
          },
          "A"))
      ->option_text("A");
}

std::string Conflict(const TOptions& options, bool listing) {
  const bool sideBySide = options.Labels.size() > 1;
  if (sideBySide && options.ByMachine)
    return "--by-machine and two or more --label are two views: give one";
  // Both views together were refused above, so exactly one of them is set here and the message
  // names the right one.
  if (listing && (sideBySide || options.ByMachine) && options.Filter.Limit)
    return "--limit keeps the newest series of the list, not of " +
           std::string(options.ByMachine ? "--by-machine" : "two or more --label");
  return {};
}

}  // namespace History
