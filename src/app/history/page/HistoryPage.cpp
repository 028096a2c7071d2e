/*
 * Builds the whole history page as one string from the input and, on request, writes it to a file.
 * The input is checked first, because the parts index phases and series without testing them
 * again; then the functions in kParts run in order, each appending its HTML to the same string.
 * The parts know each other only through anchors: the index and the notices link to ids that the
 * machine sections and their tables carry. For each machine, one chart for the score and one per
 * phase are drawn from the same series, and their steps are gathered for the table below.
 */
#include "app/history/page/HistoryPage.h"

#include <set>
#include <stdexcept>

#include "app/history/page/FleetChart.h"
#include "app/history/page/PageChart.h"
#include "app/history/page/PagePoints.h"
#include "app/history/page/PageTable.h"
#include "app/history/page/PageText.h"
#include "app/io/Markup.h"
#include "app/io/OutputFile.h"

namespace History {
namespace {

// Colours the browser test looks for in the screenshot: the points' fill
// and the bands' (opaque, so the pixels are exactly these).
constexpr const char* kStyle = R"(
body{font:14px/1.4 "DejaVu Sans",sans-serif;margin:16px 24px;color:#222;background:#fff}
h1{font-size:22px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 4px;border-top:2px solid #888;padding-top:8px}
h3{font-size:14px;margin:14px 0 2px;font-weight:normal}
.meta{color:#555;max-width:960px}
dl.env{display:grid;grid-template-columns:max-content auto;gap:0 12px;margin:4px 0 8px;color:#333}
dl.env dt{font-weight:bold}dl.env dd{margin:0}
svg.chart{display:block}
svg .plot{fill:#fafafa;stroke:#bbb}
svg .grid{stroke:#e2e2e2;fill:none}
svg .tick{font-size:11px;fill:#555}
svg .band{fill:#bcd4ee;stroke:none}
svg .line{fill:none;stroke:#1f5fa8;stroke-width:1}
svg .pt{r:3.5px;fill:#1f5fa8;stroke:#1f5fa8;stroke-width:1.5}
svg .pt.hollow{fill:#fff}
svg .step line{stroke:#c0392b;stroke-width:1.5;stroke-dasharray:5 3}
svg .step text{font-size:11px;font-weight:bold;fill:#c0392b}
svg .env line{stroke:#777;stroke-dasharray:2 2}
svg .env text{font-size:10px;fill:#777}
svg .tag path{stroke:#2a7f3f;stroke-width:2}
svg .tag text{font-size:11px;fill:#2a7f3f}
svg .time path{stroke:#888}
p.steps{margin:0;font-size:11px;color:#c0392b;max-width:960px}
table.series,table.index{border-collapse:collapse;margin-top:12px;font-size:12px}
table.series th,table.series td,table.index th,table.index td{border:1px solid #ddd;padding:2px 6px;vertical-align:top}
table.series th,table.index th{background:#eee}
table.series td,table.index td.n{text-align:right;font-variant-numeric:tabular-nums}
table.series td:nth-child(-n+4),table.series td:nth-last-child(-n+3){text-align:left}
table.series td:nth-child(3){font-family:monospace;font-size:11px}
table.series td{white-space:nowrap}
table.series tr.invalid,table.series tr.excluded{color:#888;font-style:italic}
table.series tr:target{background:#fff3b0}
)";

// The series' ids name their rows, which the charts link to: one each.
void Check(const TPageInput& input) {
  // One set for the whole page, not one per machine: anchors are page-wide, so an id repeated
  // under another machine key is refused too.
  std::set<std::int64_t> ids;
  for (const TPageMachine& machine : input.Machines) {
    for (const TPageSeries& series : machine.Series) {
      const std::string name =
          "machine key " + machine.Key + ", series " + std::to_string(series.Id);
      // Chart reads Phases at each index of PhaseNames, so a shorter list would be read past its
      // end.
      if (series.Phases.size() != input.PhaseNames.size())
        throw std::invalid_argument(name + ": " + std::to_string(series.Phases.size()) +
                                    " phase values for " + std::to_string(input.PhaseNames.size()) +
                                    " phases");
      if (!ids.insert(series.Id).second)
        throw std::invalid_argument(name + ": a second series of that id");
    }
    for (const TEnvironmentChange& change : machine.Changes) {
      // The index counts from 0 and the message from 1: index 5 among 5 series is reported as
      // "series #6 of 5". A machine without series can have no change at all.
      if (change.Index >= machine.Series.size())
        throw std::invalid_argument(
            "machine key " + machine.Key + ": an environment change at series #" +
            std::to_string(change.Index + 1) + " of " + std::to_string(machine.Series.size()));
    }
  }
}

std::size_t SeriesCount(const TPageInput& input) {
  std::size_t count = 0;
  for (const TPageMachine& machine : input.Machines) count += machine.Series.size();
  return count;
}

// Explains the charts' marks to the reader, so its wording has to follow changes in how the charts
// are drawn. The group limit is taken from kMaxChartPoints and keeps up by itself.
void AppendIntro(std::string& out, const TPageInput& input) {
  out += "<h1>Kolmira results history</h1><p class=\"meta\">Made " +
         App::MarkupText(input.Generated) + ": " + std::to_string(input.Machines.size()) +
         " machine keys, " + std::to_string(SeriesCount(input)) +
         " series, each named by its id in the store as the command line names it "
         "(<code>history show ID</code>). A series' median score is the median of its runs' "
         "scores as the window shows them (from the millisecond tick); its precise score is "
         "the one from the runs' microsecond times, with its 95 % interval. Each point is a "
         "series' precise score, or its median time of a phase, "
         "with the band of its 95 % interval, oldest left, the time axis marked where each "
         "period of the calendar begins; a point of the precise score names its series and "
         "links to its row of the table, and a phase's point is under it. Hollow "
         "points are series that are not valid, which the step fit leaves out. "
         "Dashed red lines are steps in the level, with the change; dotted grey lines are "
         "changes of the environment; green ticks are new labels. A history of more than " +
         std::to_string(kMaxChartPoints) +
         " series is drawn in groups of consecutive series, each point the median of its "
         "group's medians; the score's tooltips and the table give every series.</p>";
}

// The machine keys at the top, each a link to its section.
void AppendIndex(std::string& out, const TPageInput& input) {
  // Without machines there is no table to head; AppendMachines then writes the sentence that says
  // so.
  if (input.Machines.empty()) return;
  out +=
      "<table class=\"index\"><thead><tr><th>machine key</th><th>series</th>"
      "<th>newest</th><th>its precise score</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < input.Machines.size(); ++i) {
    const TPageMachine& machine = input.Machines[i];
    // The link must match the section id that AppendHeading writes. Both number the machines from
    // 1 in input order, so the first is "machine-1".
    out += "<tr><td><a href=\"#machine-" + std::to_string(i + 1) + "\">" +
           App::MarkupText(machine.Key) + "</a></td><td class=\"n\">" +
           std::to_string(machine.Series.size()) + "</td>";
    // back() on an empty vector is undefined, so this must come first. The two empty cells keep
    // the row at four columns.
    if (machine.Series.empty()) {
      out += "<td></td><td></td></tr>";
      continue;
    }
    // Relies on the series being in time order, oldest first, the order in which the charts also
    // draw them.
    const TPageSeries& newest = machine.Series.back();
    out += "<td><a href=\"#" + SeriesAnchor(newest.Id) + "\">#" + std::to_string(newest.Id) +
           "</a> " + App::MarkupText(newest.Time) + "</td><td class=\"n\">" +
           Figure(newest.Score.Median, kPreciseDecimals) + "</td></tr>";
  }
  out += "</tbody></table>";
}

// Opens a section and leaves it open: AppendMachine closes it, on its early return as well as at
// its end.
void AppendHeading(std::string& out, const TPageMachine& machine, std::size_t number) {
  out += "<section class=\"machine\" id=\"machine-" + std::to_string(number) +
         "\"><h2>Machine key " + App::MarkupText(machine.Key) + "</h2><dl class=\"env\">";
  for (const TEnvironmentField& field : machine.Environment)
    out +=
        "<dt>" + App::MarkupText(field.Name) + "</dt><dd>" + App::MarkupText(field.Value) + "</dd>";
  out += "</dl>";
}

// A phase of -1 stands for the precise score; from 0 up it indexes the phase names and each
// series' Phases. The score's chart alone is Detailed, which gives its points tooltips and links
// and adds the label ticks.
TChartSpec Chart(const TPageMachine& machine, const std::string& name, int phase) {
  TChartSpec chart;
  chart.Name = name;
  chart.Unit = phase < 0 ? "pts" : "ms";
  chart.Decimals = phase < 0 ? kPreciseDecimals : 1;
  chart.Detailed = phase < 0;
  // One value per series, in the same order and with none left out, not even for invalid series.
  // The chart and the step search match Values to machine.Series by index.
  for (const TPageSeries& series : machine.Series)
    chart.Values.push_back(phase < 0 ? series.Score : series.Phases[std::size_t(phase)]);
  return chart;
}

void AppendMachine(std::string& out, const TPageMachine& machine,
                   const std::vector<std::string>& phaseNames, std::size_t number) {
  AppendHeading(out, machine, number);
  if (machine.Series.empty()) {
    out += "<p>No series.</p></section>";
    return;
  }
  // Collects the steps of all this machine's charts, each with its chart's name, since the single
  // table after the loop shows them together.
  std::vector<TNamedStep> tableSteps;
  // Starts at -1 so that the score comes first: four phases give five charts, for -1 to 3. The
  // cast to int matters, because against the unsigned size() the -1 would turn into a huge number
  // and the loop would never run.
  for (int phase = -1; phase < int(phaseNames.size()); ++phase) {
    const TChartSpec chart =
        Chart(machine, phase < 0 ? "precise score" : phaseNames[std::size_t(phase)], phase);
    // The score is the precise one, a quotient: continuous.
    const std::vector<TStep> steps =
        SeriesSteps(chart.Values, machine.Series, phase < 0 ? 0 : kPhaseQuantumMs);
    for (const TStep& step : steps) tableSteps.push_back({chart.Name, step});
    out += "<h3>" + App::MarkupText(chart.Name) + " (" + chart.Unit + ", " +
           (phase < 0 ? "higher" : "lower") + " is faster)</h3>";
    // The same steps go to the chart and to the table, so the two cannot disagree.
    AppendChart(out, machine, chart, steps);
  }
  AppendSeriesTable(out, machine, phaseNames, tableSteps);
  out += "</section>";
}

// An empty list leaves out its heading as well. The title is written as it stands, so it must be a
// literal fit for HTML, while the key and the text of a notice are escaped.
void AppendNotices(std::string& out, const char* title, const std::vector<TPageNotice>& notices) {
  if (notices.empty()) return;
  out += "<h2>" + std::string(title) + "</h2><ul>";
  for (const TPageNotice& notice : notices) {
    out += "<li><a href=\"#" + SeriesAnchor(notice.SeriesId) + "\">#" +
           std::to_string(notice.SeriesId) + "</a> " + App::MarkupText(notice.Key) + ": " +
           App::MarkupText(notice.Text) + "</li>";
  }
  out += "</ul>";
}

// The store's decisions on its history and what is still to decide: the
// open regressions and the accepted levels; empty when there are none.
void AppendDecisions(std::string& out, const TPageInput& input) {
  // Written even when both lists are empty, so the id is there on every page.
  out += "<section class=\"decisions\" id=\"decisions\">";
  AppendNotices(out, "Open regressions", input.OpenRegressions);
  AppendNotices(out, "Accepted levels", input.AcceptedLevels);
  out += "</section>";
}

void AppendFleetPart(std::string& out, const TPageInput& input) {
  // The fleet is optional, and HistoryPageHtml makes the same test before adding its style: the
  // section and its CSS come and go together.
  if (input.Fleet) AppendFleet(out, *input.Fleet);
}

// Passes i + 1 as the machine's number, which the index's links count on.
void AppendMachines(std::string& out, const TPageInput& input) {
  if (input.Machines.empty()) out += "<p>No series stored yet.</p>";
  for (std::size_t i = 0; i < input.Machines.size(); ++i)
    AppendMachine(out, input.Machines[i], input.PhaseNames, i + 1);
}

// The page's parts in their order, each made from the input alone: a part
// is added here and nowhere else.
using TPart = void (*)(std::string&, const TPageInput&);
// The array's order is the page's order. A new part needs this same signature and has to take all
// it shows from the input.
constexpr TPart kParts[] = {AppendIntro, AppendIndex, AppendDecisions, AppendFleetPart,
                            AppendMachines};

}  // namespace

std::string HistoryPageHtml(const TPageInput& input) {
  // Comes before any HTML is made, since the parts rely on what it has established. Its exception
  // passes straight to the caller.
  Check(input);
  // The policy blocks every load by default and makes one exception, for inline style; without
  // that the browser would ignore the style element and show the charts unstyled. The inline SVG
  // is part of the document and needs no permission.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\"><title>Kolmira results history</title><style>";
  out += kStyle;
  // Added after kStyle, whose rules for the plot, grid and ticks the fleet's charts share.
  if (input.Fleet) out += FleetStyle();
  out += "</style></head><body>";
  for (const TPart part : kParts) part(out, input);
  out += "</body></html>\n";
  return out;
}

void WriteHistoryPage(const std::string& path, const TPageInput& input) {
  // The page is complete in memory before WriteOutputFile is called, so input that fails the check
  // throws before the file is touched.
  App::WriteOutputFile(path, HistoryPageHtml(input));
}

}  // namespace History
