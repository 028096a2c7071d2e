/*
 * Prints the rows that Fleet.cpp builds, as an aligned table with a legend or as one JSON
 * document. A figure that is missing or not finite becomes "-" in the text and null in the JSON.
 * Machine keys, labels and descriptions go through App::Printable for the text, while the JSON
 * carries them as stored. Each table's header, alignment flags and cells are built separately and
 * have to agree in number and order.
 */
#include "app/history/FleetViews.h"

#include <cmath>
#include <cstdio>

#include "app/compare/Comparison.h"
#include "app/history/HistorySteps.h"
#include "app/history/HistoryViews.h"
#include "app/history/page/PageText.h"
#include "app/io/Printable.h"
#include "app/result/TextTable.h"

namespace History {

namespace {

using nlohmann::json;
using TRow = std::vector<std::string>;

// Rounds to the given decimals: 1.23456 with 3 gives "1.235". A value that is not finite, as for a
// side with nothing to measure, gives "-" instead of "nan".
std::string Decimals(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// JSON has no NaN or infinity, so such a figure is written as null.
json Number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// Rows as a table, the columns `right` says right-aligned.
void PrintTable(std::ostream& out, const std::vector<TRow>& rows, const std::vector<bool>& right) {
  // The flags also set the number of columns, so there has to be one for every cell of a row.
  std::vector<Model::TColumn> columns;
  columns.reserve(right.size());
  for (const bool alignRight : right) columns.push_back({.Text = !alignRight, .Gap = "  "});
  Model::TTextTable table(std::move(columns), " ");
  for (const TRow& row : rows) table.Add(row);
  table.Print(out);
}

// The series count runs from the step to the newest series, the step's own included.
std::string StepState(const TMachineRow& row) {
  if (!row.Step || !row.StepSeries) return "none found";
  return "precise score " + PercentChange(row.Step->ChangePercent) + " from #" +
         std::to_string(row.StepSeries->Id) + " (" + std::to_string(row.SinceStep) + " series)";
}

// An interval needs both ends: 1234.4 and 1250.6 give "1234 .. 1251", and one missing end makes
// the whole cell "-".
std::string Interval(const TFleetSide& side) {
  if (!std::isfinite(side.Low) || !std::isfinite(side.High)) return "-";
  return Decimals(side.Low, 0) + " .. " + Decimals(side.High, 0);
}

}  // namespace

void PrintMachinesText(std::ostream& out, const std::string& store,
                       const std::vector<TMachineRow>& rows) {
  out << "kolmira-bench history: " << rows.size() << " machine keys in " << App::Printable(store)
      << '\n';
  // The heading with its count of 0 is the whole output then, without an empty table or a legend.
  if (rows.empty()) return;
  std::vector<TRow> table{
      {"machine", "series", "newest", "median score", "valid", "last step", "description"}};
  for (const TMachineRow& row : rows) {
    // Median score and validity are those of the newest series alone, not of all the series
    // counted in the row.
    const TSeriesSummary& s = row.Newest.Summary;
    // The cells follow the header above. Valid has three states: "-" stands for a series that was
    // never judged, which is not the same as "no".
    table.push_back({App::Printable(row.Key), std::to_string(row.Series),
                     "#" + std::to_string(row.Newest.Id) + " " + row.Newest.TimeUtc,
                     s.MedianScore ? std::to_string(*s.MedianScore) : "-",
                     !s.Valid   ? "-"
                     : *s.Valid ? "yes"
                                : "no",
                     StepState(row), App::Printable(row.Description)});
  }
  out << '\n';
  // One flag per header cell, seven in all; only the series count and the median score are
  // right-aligned.
  PrintTable(out, table, {false, true, false, true, false, false, false});
  out << "\nnewest: its newest series and that one's median score; last step: the last change "
         "of the level\nof its precise score in its newest "
      << kListStepWindow
      << " series, from the series it starts at (the series since, it "
         "included).\n";
}

void PrintMachinesJson(std::ostream& out, const std::string& store,
                       const std::vector<TMachineRow>& rows) {
  json machines = json::array();
  for (const TMachineRow& row : rows) {
    // Stays null if no step was found, so that the key "last_step" is there for every machine.
    json step = nullptr;
    if (row.Step && row.StepSeries) {
      step = {{"series", row.StepSeries->Id},
              {"before", row.Step->Before},
              {"after", row.Step->After},
              {"change_percent", row.Step->ChangePercent},
              {"series_since", row.SinceStep}};
    }
    machines.push_back({{"machine_key", row.Key},
                        {"description", row.Description},
                        {"series", row.Series},
                        {"newest", SeriesJson(row.Newest)},
                        {"last_step", step}});
  }
  const json document{{"program", "kolmira-bench"}, {"store", store}, {"machines", machines}};
  // With the replace handler, stored text that is not valid UTF-8 comes out with replacement
  // characters; the default handler would throw and lose the whole output.
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

void PrintFleetText(std::ostream& out, const std::string& store, const TFleetTable& table) {
  out << "kolmira-bench history: " << table.Rows.size() << " machine keys under "
      << table.Labels.size() << " labels in " << App::Printable(store) << '\n';
  // Gives each label its letter. The column headings use the letters, which keeps them short
  // however long the labels are.
  for (std::size_t i = 0; i < table.Labels.size(); ++i)
    out << "  " << Runner::Compare::ResultLabel(i) << ": " << App::Printable(table.Labels[i])
        << '\n';
  if (table.Rows.empty()) return;
  TRow header{"machine"};
  std::vector<bool> right{false};
  // Header and flags grow together: three columns for the first label, five for each later one.
  // With machine and description, two labels make 1 + 3 + 5 + 1 = 10 columns, and three make 15.
  for (std::size_t i = 0; i < table.Labels.size(); ++i) {
    const std::string name = Runner::Compare::ResultLabel(i);
    for (const char* column : {" precise score", " 95 % interval", " series"})
      header.push_back(name + column);
    right.insert(right.end(), {true, true, true});
    if (i == 0) continue;
    header.push_back(name + "/A");
    header.push_back(name + " against A");
    right.insert(right.end(), {true, false});
  }
  header.push_back("description");
  right.push_back(false);
  std::vector<TRow> rows{header};
  for (const TFleetRow& row : table.Rows) {
    TRow line{App::Printable(row.Key)};
    // Repeats the column pattern of the header. A side without series still fills its cells, with
    // a count of 0, so that later columns do not shift to the left.
    for (std::size_t i = 0; i < row.Sides.size(); ++i) {
      const TFleetSide& side = row.Sides[i];
      line.insert(line.end(),
                  {Decimals(side.Median, 0), Interval(side), std::to_string(side.Series)});
      if (i == 0) continue;
      // The first side is the base and has no comparison, hence the index one lower.
      const TFleetVersus& versus = row.Versus[i - 1];
      line.push_back(Decimals(versus.Ratio, 3));
      line.push_back(versus.Verdict);
    }
    line.push_back(App::Printable(row.Description));
    rows.push_back(std::move(line));
  }
  out << '\n';
  PrintTable(out, rows, right);
  // The legend prints the constants and settings in force, so the table can be read without
  // knowing the command line.
  out << "\nprecise score: the median of the precise scores of the newest " << kFleetSeries
      << " valid series of that label on that machine key,\nwith its 95 % interval; B/A: the "
         "ratio of the medians (above 1: B is faster); against A: compare's\nverdict on those "
         "series' median times, each series one value (alpha "
      << Decimals(table.Alpha, 3) << ", threshold " << Decimals(table.ThresholdPercent, 1)
      << " %).\n";
}

void PrintFleetJson(std::ostream& out, const std::string& store, const TFleetTable& table) {
  json rows = json::array();
  for (const TFleetRow& row : table.Rows) {
    json labels = json::array();
    for (std::size_t i = 0; i < row.Sides.size(); ++i) {
      const TFleetSide& side = row.Sides[i];
      // Sides and Labels share their index, which is how an entry gets its label. The interval is
      // an object only if both ends are finite, otherwise null.
      json entry{{"label", table.Labels[i]},
                 {"series", side.Series},
                 {"median_score", Number(side.Median)},
                 {"interval", std::isfinite(side.Low) && std::isfinite(side.High)
                                  ? json{{"low", side.Low}, {"high", side.High}}
                                  : json(nullptr)}};
      // The first label's entry has no "against_first" key at all; a reader has to expect it only
      // from the second entry on.
      if (i > 0) {
        const TFleetVersus& versus = row.Versus[i - 1];
        entry["against_first"] = {{"ratio", Number(versus.Ratio)},
                                  {"p_value", Number(versus.PValue)},
                                  {"verdict", versus.Verdict},
                                  {"significant", versus.Significant}};
      }
      labels.push_back(std::move(entry));
    }
    rows.push_back(
        {{"machine_key", row.Key}, {"description", row.Description}, {"labels", labels}});
  }
  // Pool size, alpha and threshold go along, since the verdicts depend on them.
  const json document{{"program", "kolmira-bench"},
                      {"store", store},
                      {"labels", table.Labels},
                      {"series_pooled", kFleetSeries},
                      {"alpha", table.Alpha},
                      {"threshold_percent", table.ThresholdPercent},
                      {"machines", rows}};
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace History
