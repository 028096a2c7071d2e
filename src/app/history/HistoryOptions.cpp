#include "app/history/HistoryOptions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/io/Printable.h"

namespace History {

namespace {

// A time of ISO 8601 as results carry it ("2026-12-18T17:40:00Z") or a
// day ("2026-12-18"); `endOfDay` makes a day its last second.
CLI::Validator IsoTime(bool endOfDay) {
  return CLI::Validator(
      [endOfDay](std::string& text) -> std::string {
        static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
        const bool day = text.size() == 10;
        bool fits = day || text.size() == kShape.size();
        for (std::size_t i = 0; fits && i < text.size(); ++i) {
          fits = kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                  : text[i] == kShape[i];
        }
        if (!fits) return "\"" + text + "\" is not a time as 2026-12-18 or 2026-12-18T17:40:00Z";
        if (day) text += endOfDay ? "T23:59:59Z" : "T00:00:00Z";
        return {};
      },
      "TIME");
}

}  // namespace

void AddStoreOption(CLI::App& command, TOptions& options) {
  command
      .add_option("--history", options.Path,
                  "the history store: a file, or a PostgreSQL database as postgresql://... "
                  "(default $XDG_DATA_HOME/kolmira/history.db)")
      ->option_text("PATH|URI");
}

void AddListOptions(CLI::App& cli, TOptions& options) {
  cli.add_flag("--json", options.Json, "print one JSON object instead of the table");
  cli.add_option("--key,--machine", options.Filter.MachineKey, "only series of this machine key")
      ->option_text("KEY");
  cli.add_option("--label", options.Labels,
                 "only series of this label; given two or more times, every machine key's "
                 "score under each label side by side, each against the first")
      ->option_text("TEXT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.add_flag("--by-machine", options.ByMachine,
               "one line per machine key: its series, its newest, its last step");
  cli.add_option("--since", options.Filter.Since, "only series taken at or after this time")
      ->option_text("TIME")
      ->transform(IsoTime(false));
  cli.add_option("--until", options.Filter.Until, "only series taken at or before this time")
      ->option_text("TIME")
      ->transform(IsoTime(true));
  cli.add_option("--limit", options.Filter.Limit, "the newest N series only")
      ->option_text("N")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40));
}

void AddGateOptions(CLI::App& command, Runner::Compare::TSettings& settings) {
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
  if (listing && (sideBySide || options.ByMachine) && options.Filter.Limit)
    return "--limit keeps the newest series of the list, not of " +
           std::string(options.ByMachine ? "--by-machine" : "two or more --label");
  return {};
}

}  // namespace History
