/*
 * Renders stored series, decisions and runs as an aligned text table, JSON or CSV on a given
 * stream. The list views join three side tables to the series by id: steps, version changes and
 * exclusions, the last derived from the decisions. Missing values become "-" in most text cells,
 * null in JSON and an empty cell in CSV. The table and the CSV depend on header and rows being
 * built in the same column order, in separate functions, so a column has to be changed in both.
 */
#include "app/history/HistoryViews.h"

#include <cstdio>

#include "app/history/HistoryDecide.h"
#include "app/history/page/PageText.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"
#include "app/result/TextTable.h"
#include "bench/RunPhases.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// Rounds to a whole number, so 1234.6 prints as 1235; snprintf cuts a longer text to fit the
// buffer.
std::string Whole(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string Interval(const TSeriesSummary& s) {
  if (!s.IntervalLow || !s.IntervalHigh) return "-";
  return Whole(*s.IntervalLow) + " .. " + Whole(*s.IntervalHigh);
}

// Three states: "-" means the summary does not say, which is kept apart from "no".
std::string Validity(const TSeriesSummary& s) {
  if (!s.Valid) return "-";
  return *s.Valid ? "yes" : "no";
}

using TRow = std::vector<std::string>;

std::string StepText(const std::map<std::int64_t, TStep>& steps, std::int64_t id) {
  const auto step = steps.find(id);
  return step == steps.end() ? "" : "precise score " + PercentChange(step->second.ChangePercent);
}

using TExclusions = std::map<std::int64_t, TDecision>;

// The order of the cells must match the heading row in PrintListText and the column numbers in
// PrintTable. Label, machine key and version change pass through Printable because they carry
// stored text. The UUID is shortened to its first 8 characters.
TRow Row(const TStoredSeries& series, const std::map<std::int64_t, TStep>& steps,
         const std::map<std::int64_t, std::string>& versionChanges, const TExclusions& excluded) {
  const auto change = versionChanges.find(series.Id);
  const TSeriesSummary& s = series.Summary;
  return {std::to_string(series.Id),
          series.TimeUtc,
          series.Label ? App::Printable(*series.Label) : "-",
          s.MachineKey ? App::Printable(*s.MachineKey) : "-",
          std::to_string(s.Runs),
          s.MedianScore ? std::to_string(*s.MedianScore) : "-",
          Interval(s),
          Validity(s),
          series.Uuid.substr(0, 8),
          StepText(steps, series.Id),
          change == versionChanges.end() ? "" : App::Printable(change->second),
          excluded.contains(series.Id) ? "excluded" : ""};
}

// The decisions, oldest first: when, what, which series, why.
void PrintDecisions(std::ostream& out, const std::vector<TDecision>& decisions) {
  out << "\ndecisions (history accept, exclude, include, delete), oldest first:\n";
  // One column for each of the four cells added per decision below.
  Model::TTextTable table({{.Text = true, .Gap = ""},
                           {.Text = true, .Gap = "  "},
                           {.Text = true, .Gap = "  "},
                           {.Text = true, .Gap = "  "}},
                          "  ");
  for (const TDecision& decision : decisions) {
    table.Add({decision.DecidedUtc, DecisionName(decision.Kind),
               SeriesTag(decision.SeriesId, decision.SeriesUuid), ReasonText(decision.Reason)});
  }
  table.Print(out);
}

// The list as a table: numbers (the id, runs, median score) right-aligned.
void PrintTable(std::ostream& out, const std::vector<TRow>& rows) {
  // Needs at least one row, since the first one sets the number of columns; PrintListText puts the
  // headings there.
  std::vector<Model::TColumn> columns;
  columns.reserve(rows.front().size());
  // Columns 0, 4 and 5 are the id, runs and median score. Inserting a column before one of them in
  // Row shifts these numbers.
  for (std::size_t c = 0; c < rows.front().size(); ++c)
    columns.push_back({.Text = c != 0 && c != 4 && c != 5, .Gap = "  "});
  Model::TTextTable table(std::move(columns), " ");
  for (const TRow& row : rows) table.Add(row);
  table.Print(out);
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// 5" fan becomes "5"" fan".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Null gives an empty cell. Numbers are written as JSON prints them, and an array such as [1,2]
// gets quoted for its comma, so it stays one cell.
std::string CsvValue(const json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return CsvField(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return CsvField(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Returns a reference into `object`, or to a shared null that lives as long as the program, so the
// caller must keep the object alive. On a value that is not an object, find also reports no match,
// and null comes back.
const json& Field(const json& object, const char* key) {
  static const json none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

}  // namespace

json SeriesJson(const TStoredSeries& series) {
  const TSeriesSummary& s = series.Summary;
  // Stays null unless both ends are known, so a reader never gets half an interval.
  json interval = nullptr;
  if (s.IntervalLow && s.IntervalHigh)
    interval = {{"low", *s.IntervalLow}, {"high", *s.IntervalHigh}};
  return {{"id", series.Id},
          {"uuid", series.Uuid},
          {"time_utc", series.TimeUtc},
          {"stored_utc", series.StoredUtc},
          {"label", OrNull(series.Label)},
          {"command_line", series.CommandLine.empty() ? json(nullptr) : json(series.CommandLine)},
          {"machine_key", OrNull(s.MachineKey)},
          {"runs", s.Runs},
          {"median_score", OrNull(s.MedianScore)},
          {"precise_score", OrNull(s.PreciseScore)},
          {"precise_score_interval", interval},
          {"valid", OrNull(s.Valid)},
          {"invalid_reasons", s.InvalidReasons}};
}

void PrintListText(std::ostream& out, const std::string& path,
                   const std::vector<TStoredSeries>& list,
                   const std::map<std::int64_t, TStep>& steps,
                   const std::map<std::int64_t, std::string>& versionChanges,
                   const std::vector<TDecision>& decisions) {
  out << "kolmira-bench history: " << list.size() << " series"
      << " in " << App::Printable(path) << (list.empty() ? "\n" : ", newest first\n");
  // An empty list skips the table and its legend, yet decisions are still printed below, for
  // example after the last series was deleted.
  if (!list.empty()) {
    const TExclusions excluded = Exclusions(decisions);
    // The heading row goes first and has twelve cells, as many as Row returns.
    std::vector<TRow> rows{{"id", "time", "label", "machine", "runs", "median score",
                            "precise score 95 % interval", "valid", "uuid", "step",
                            "version change", "decision"}};
    for (const TStoredSeries& series : list)
      rows.push_back(Row(series, steps, versionChanges, excluded));
    out << '\n';
    PrintTable(out, rows);
    out << "\nmedian score: the median of the runs' scores, as the window shows them; precise "
           "score 95 % interval:\nthat of the score from the runs' microsecond times (see history "
           "show ID); step: the precise\nscore's level changes from this series on, by this "
           "much; version change: what changed from the\nseries of its machine and setup before "
           "it; "
           "excluded: left out of the step fits and\nbaselines (history include ID takes it "
           "back).\n";
  }
  if (!decisions.empty()) PrintDecisions(out, decisions);
}

json DecisionJson(const TDecision& decision) {
  return {{"id", decision.Id},
          {"kind", DecisionName(decision.Kind)},
          {"series_id", decision.SeriesId},
          {"series_uuid", decision.SeriesUuid},
          {"reason", decision.Reason.empty() ? json(nullptr) : json(decision.Reason)},
          {"decided_utc", decision.DecidedUtc}};
}

void PrintListJson(std::ostream& out, const std::string& path,
                   const std::vector<TStoredSeries>& list,
                   const std::map<std::int64_t, TStep>& steps,
                   const std::map<std::int64_t, std::string>& versionChanges,
                   const std::vector<TDecision>& decisions) {
  const TExclusions excluded = Exclusions(decisions);
  json series = json::array();
  for (const TStoredSeries& each : list) {
    // The entry is completed in place: "excluded", "step" and "version_change" are set on each
    // series, null when there is nothing to tell, so scripts find the same keys throughout.
    series.push_back(SeriesJson(each));
    const auto exclusion = excluded.find(each.Id);
    series.back()["excluded"] =
        exclusion == excluded.end() ? json(nullptr) : DecisionJson(exclusion->second);
    const auto step = steps.find(each.Id);
    series.back()["step"] = step == steps.end()
                                ? json(nullptr)
                                : json{{"before", step->second.Before},
                                       {"after", step->second.After},
                                       {"change_percent", step->second.ChangePercent}};
    const auto change = versionChanges.find(each.Id);
    series.back()["version_change"] =
        change == versionChanges.end() ? json(nullptr) : json(change->second);
  }
  json all = json::array();
  for (const TDecision& decision : decisions) all.push_back(DecisionJson(decision));
  const json document{
      {"program", "kolmira-bench"}, {"store", path}, {"series", series}, {"decisions", all}};
  // Invalid UTF-8 in stored text or in the path is replaced rather than making dump throw halfway
  // through the command.
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

void PrintShowHeader(std::ostream& out, const TStoredSeries& series) {
  // Pads names to 16 columns. A name must not be longer, as the unsigned difference would wrap
  // around; "machine key" has 11 characters and gets 5 spaces.
  const auto line = [&out](const char* name, const std::string& value) {
    out << "  " << name << std::string(16 - std::string(name).size(), ' ') << value << '\n';
  };
  out << "Series " << series.Id << " of the history\n";
  line("uuid", series.Uuid);
  line("label", series.Label ? App::Printable(*series.Label) : "-");
  line("machine key", series.Summary.MachineKey ? *series.Summary.MachineKey : "-");
  line("stored", series.StoredUtc);
  // Arguments are joined by single spaces without quoting, so the line is for reading: an argument
  // with a space in it looks like two.
  std::string command;
  for (const std::string& argument : series.CommandLine) {
    command += (command.empty() ? "" : " ") + App::Printable(argument);
  }
  // A series stored without a command line is shown as imported.
  line("command", command.empty() ? "- (imported)" : command);
  out << '\n';
}

// The column order here must stay in step with PrintCsvRuns: six series fields, five run fields,
// one column per timed phase, then the run's validity.
void PrintCsvHeader(std::ostream& out) {
  out << "series,uuid,time_utc,label,machine_key,series_valid";
  for (const char* key :
       {Key::kRun, Key::kScore, Key::kPreciseScore, Key::kElapsedTicksMs, Key::kElapsedUs}) {
    out << ',' << key;
  }
  for (std::size_t p = 0; p < Unit1::kTimedPhaseCount; ++p) {
    out << ',' << Unit1::kRunPhases[p].Name << "_us";
  }
  out << ',' << Key::kValid << '\n';
}

void PrintCsvRuns(std::ostream& out, const TStoredSeries& series, const json& result) {
  // The series' own fields are the same for its runs, so they are formatted once and repeated at
  // the start of each line.
  const std::string head =
      std::to_string(series.Id) + ',' + series.Uuid + ',' + CsvField(series.TimeUtc) + ',' +
      (series.Label ? CsvField(*series.Label) : "") + ',' + series.Summary.MachineKey.value_or("") +
      ',' + CsvValue(OrNull(series.Summary.Valid));
  // Throws if the result has no runs field; an empty array writes no lines.
  for (const json& run : result.at(Key::kRuns)) {
    out << head;
    for (const char* key :
         {Key::kRun, Key::kScore, Key::kPreciseScore, Key::kElapsedTicksMs, Key::kElapsedUs}) {
      out << ',' << CsvValue(Field(run, key));
    }
    // A run without phase times gives null here, and its phase cells are left empty, so the line
    // still has as many columns as the header.
    const json& phases = Field(run, Key::kPhasesUs);
    for (std::size_t p = 0; p < Unit1::kTimedPhaseCount; ++p) {
      out << ',' << (phases.is_object() ? CsvValue(Field(phases, Unit1::kRunPhases[p].Name)) : "");
    }
    out << ',' << CsvValue(Field(run, Key::kValid)) << '\n';
  }
}

}  // namespace History
