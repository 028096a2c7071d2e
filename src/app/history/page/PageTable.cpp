/*
 * Writes a machine's series as an HTML table by appending strings, newest row first. Small helpers
 * each build the content of one cell, and AppendSeriesTable joins them in the order Header names
 * the columns, so the two must change together. Cell adds its text as it is because some cells
 * hold <br>; text from the input therefore goes through App::MarkupText before it gets there.
 */
#include "app/history/page/PageTable.h"

#include "app/history/page/PagePoints.h"
#include "app/history/page/PageText.h"
#include "app/io/Markup.h"

namespace History {
namespace {

// The page's CSS aligns the columns by their place: a class per cell would
// cost a tenth of the page.
std::string Cell(const std::string& html) { return "<td>" + html + "</td>"; }

// Uses the same test as the chart's band, so a dash stands here when the value has no usable
// interval.
std::string Interval(const TPageValue& value, int decimals) {
  if (!HasInterval(value)) return "-";
  return Figure(value.Low, decimals) + " \xe2\x80\x93 " + Figure(value.High, decimals);
}

std::string Validity(const TPageSeries& series) {
  std::string text = series.Valid ? "valid" : "invalid";
  // Reasons are shown for an invalid series only; any left on a valid one are ignored.
  if (!series.Valid)
    for (const std::string& reason : series.Reasons) text += "<br>" + App::MarkupText(reason);
  if (series.Excluded) text += "<br>excluded: " + App::MarkupText(*series.Excluded);
  return text;
}

// Invalid and excluded series are greyed alike: neither is fitted.
std::string RowStart(const TPageSeries& series) {
  const std::string start = "<tr id=\"" + SeriesAnchor(series.Id) + "\"";
  if (series.Valid && !series.Excluded) return start + ">";
  std::string classes = series.Valid ? "" : "invalid";
  // A series can be both, and then gets the class list "invalid excluded".
  if (series.Excluded) classes += classes.empty() ? "excluded" : " excluded";
  return start + " class=\"" + classes + "\">";
}

// Steps of several charts can begin at the same series; each gets its own line, in the order of
// `steps`. The text is empty when none begins here.
std::string StepsAt(std::size_t index, const std::vector<TNamedStep>& steps) {
  std::string text;
  for (const TNamedStep& step : steps) {
    if (step.Step.Index != index) continue;
    if (!text.empty()) text += "<br>";
    text += App::MarkupText(step.Chart) + " " + PercentChange(step.Step.ChangePercent);
  }
  return text;
}

// Goes through all changes rather than stopping at the first match, so several entries with the
// same Index all appear in the cell.
std::string ChangesAt(std::size_t index, const TPageMachine& machine) {
  std::string text;
  for (const TEnvironmentChange& change : machine.Changes) {
    if (change.Index != index) continue;
    for (const TFieldChange& field : change.Fields) {
      if (!text.empty()) text += "<br>";
      text += App::MarkupText(field.Field) + ": " + App::MarkupText(field.Before) +
              " \xe2\x86\x92 " + App::MarkupText(field.After);
    }
  }
  return text;
}

std::string Header(const std::vector<std::string>& phaseNames) {
  std::string row =
      "<tr><th>id</th><th>time</th><th>uuid</th><th>label</th><th>runs</th><th>median "
      "score</th><th>precise score</th><th>precise score's 95 % interval</th>";
  for (const std::string& name : phaseNames) row += "<th>" + App::MarkupText(name) + " ms</th>";
  return row + "<th>valid</th><th>steps</th><th>environment</th></tr>";
}

}  // namespace

void AppendSeriesTable(std::string& out, const TPageMachine& machine,
                       const std::vector<std::string>& phaseNames,
                       const std::vector<TNamedStep>& steps) {
  out += "<table class=\"series\"><thead>" + Header(phaseNames) + "</thead><tbody>";
  // The test comes before the decrement, so the body sees size - 1 down to 0 and an empty machine
  // gives no rows. A plain `i >= 0` would always hold for this unsigned index.
  for (std::size_t i = machine.Series.size(); i-- > 0;) {
    const TPageSeries& s = machine.Series[i];
    out += RowStart(s);
    out +=
        Cell(std::to_string(s.Id)) + Cell(App::MarkupText(s.Time)) + Cell(App::MarkupText(s.Uuid)) +
        Cell(App::MarkupText(s.Label)) + Cell(std::to_string(s.Runs)) +
        Cell(s.MedianScore ? std::to_string(*s.MedianScore) : "-") +
        Cell(Figure(s.Score.Median, kPreciseDecimals)) + Cell(Interval(s.Score, kPreciseDecimals));
    // Needs as many phases as `phaseNames`, in the same order, or the later cells slide under the
    // wrong headings.
    for (const TPageValue& phase : s.Phases) out += Cell(Figure(phase.Median, 1));
    out += Cell(Validity(s)) + Cell(StepsAt(i, steps)) + Cell(ChangesAt(i, machine)) + "</tr>";
  }
  out += "</tbody></table>";
}

}  // namespace History
