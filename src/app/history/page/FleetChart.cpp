/*
 * Turns the fleet table into one HTML section: a legend, bar charts drawn as inline SVG and a
 * table of the same figures. AppendFleet drives it, cutting the rows into runs of at most
 * kFleetChartKeys and giving each run its own chart before one table covers all the rows. The
 * functions share no state; they append to the caller's string in document order. A label's
 * position is its identity throughout: it picks the side in a row, the colour class and, less one,
 * the entry in Versus.
 */
#include "app/history/page/FleetChart.h"

#include <algorithm>
#include <cmath>

#include "app/history/page/PageText.h"
#include "app/io/Markup.h"
#include "app/stats/TickSpacing.h"

namespace History {
namespace {

constexpr double kWidth = 960;
constexpr double kHeight = 260;
constexpr double kLeft = 64;
constexpr double kRight = 16;
constexpr double kTop = 16;
constexpr double kBottom = 40;
// 960 - 64 - 16 = 880 px for the groups, and below 260 - 16 - 40 = 204 px for the bars, so the
// plot runs from y 16 down to y 220.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;

// The same name goes on the bars, the swatches and the CSS rules, so a label's colour agrees in
// all three. With six colours, label 6 gets "l0" again.
std::string Class(std::size_t label) { return "l" + std::to_string(label % kFleetColourCount); }

// Rejects the NaN ends of a side without series as well as reversed ones. Equal ends count as an
// interval, drawn as a whisker of no height.
bool HasInterval(const TFleetSide& side) {
  return std::isfinite(side.Low) && std::isfinite(side.High) && side.Low <= side.High;
}

// The highest value a chart of these rows must show: a bar's top or a
// whisker's.
double Highest(const std::vector<const TFleetRow*>& rows) {
  double top = 0;
  for (const TFleetRow* row : rows)
    for (const TFleetSide& side : row->Sides) {
      // The same test as in AppendBars, so a side that draws no bar cannot stretch the scale.
      if (side.Series == 0 || !std::isfinite(side.Median)) continue;
      top = std::max(top, HasInterval(side) ? std::max(side.High, side.Median) : side.Median);
    }
  // Callers divide by the top, so a chart with nothing above zero gets a scale of 1 instead of 0.
  return top > 0 ? top : 1;
}

// The text of a bar's title element, so names are escaped here. For a label after the first, the
// row must hold its comparison at Versus[label - 1], as label 0 has none.
std::string Tooltip(const TFleetTable& table, const TFleetRow& row, std::size_t label) {
  const TFleetSide& side = row.Sides[label];
  std::string text = App::MarkupText(row.Key) + ", " + App::MarkupText(table.Labels[label]) +
                     ": precise score " + Figure(side.Median, 0);
  if (HasInterval(side))
    text += " (" + Figure(side.Low, 0) + " \xe2\x80\x93 " + Figure(side.High, 0) + ")";
  text += ", " + std::to_string(side.Series) + " series";
  if (label > 0) {
    const TFleetVersus& versus = row.Versus[label - 1];
    text += "; " + Figure(versus.Ratio, 3) + " of the first label's, " +
            App::MarkupText(versus.Verdict);
  }
  return text;
}

// The line from the low end to the high one at `middle`, and an arm of
// `arm` pixels each side across both ends.
std::string Whisker(double middle, double arm, double lowY, double highY) {
  const std::string low = Coordinate(lowY);
  const std::string high = Coordinate(highY);
  const std::string left = Coordinate(middle - arm);
  const std::string right = Coordinate(middle + arm);
  // Three strokes in one path: the vertical line, the arm across the high end, then the arm across
  // the low end.
  return "<path class=\"whisker\" d=\"M" + Coordinate(middle) + " " + low + "V" + high + "M" +
         left + " " + high + "H" + right + "M" + left + " " + low + "H" + right + "\"/>";
}

void AppendBars(std::string& out, const TFleetTable& table, const TFleetRow& row, double groupLeft,
                double groupWidth, double top) {
  const std::size_t labels = table.Labels.size();
  // The bars share the middle 80 % of the group, which leaves a tenth free on each side. Twenty
  // keys give groups of 44 px, so two labels get 17.6 px each, starting 4.4 and 22 px into the
  // group.
  const double barWidth = groupWidth * 0.8 / double(labels);
  // SVG's y grows downwards, hence the 1 - value / top: the top value lands on y 16, half of it on
  // 118 and zero on 220.
  const auto y = [top](double value) { return kTop + (1 - value / top) * kPlotHeight; };
  for (std::size_t l = 0; l < labels && l < row.Sides.size(); ++l) {
    const TFleetSide& side = row.Sides[l];
    // The label's slot stays empty rather than closing up, because x is worked out from l and not
    // from the bars drawn so far.
    if (side.Series == 0 || !std::isfinite(side.Median)) continue;
    const double x = groupLeft + groupWidth * 0.1 + double(l) * barWidth;
    // A negative median is held at zero, since a rect must not have a negative height.
    const double yTop = y(std::max(side.Median, 0.0));
    // One pixel is taken off to part neighbouring bars, but a bar keeps at least 1 px so that it
    // stays visible with many labels.
    out += "<rect class=\"bar " + Class(l) + "\" x=\"" + Coordinate(x) + "\" y=\"" +
           Coordinate(yTop) + "\" width=\"" + Coordinate(std::max(barWidth - 1, 1.0)) +
           "\" height=\"" + Coordinate(kTop + kPlotHeight - yTop) + "\"><title>" +
           Tooltip(table, row, l) + "</title></rect>";
    if (!HasInterval(side)) continue;
    const double middle = x + barWidth / 2;
    // A quarter of the bar, held between 1 and 4 px: a 17.6 px bar would give 4.4 and gets 4, a 2
    // px bar would give 0.5 and gets 1.
    const double arm = std::max(1.0, std::min(4.0, barWidth / 4));
    out += Whisker(middle, arm, y(std::max(side.Low, 0.0)), y(side.High));
  }
}

void AppendChart(std::string& out, const TFleetTable& table,
                 const std::vector<const TFleetRow*>& rows) {
  const double spacing = Model::TickSpacing(Highest(rows) * 1.05, 4);
  // Rounds up to a whole number of spacings, so the top edge is itself a grid line. If the highest
  // value is 1000 and the spacing 500, 1050 / 500 = 2.1 becomes 3 and the top is 1500. Each chart
  // takes its top from its own rows, so bar heights don't compare between two charts.
  const double top = std::ceil(Highest(rows) * 1.05 / spacing) * spacing;
  out += "<svg class=\"fleet-chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Coordinate(kWidth) + "\" height=\"" + Coordinate(kHeight) + "\" viewBox=\"0 0 " +
         Coordinate(kWidth) + " " + Coordinate(kHeight) + "\" role=\"img\">";
  out += "<rect class=\"plot\" x=\"" + Coordinate(kLeft) + "\" y=\"" + Coordinate(kTop) +
         "\" width=\"" + Coordinate(kPlotWidth) + "\" height=\"" + Coordinate(kPlotHeight) + "\"/>";
  std::string grid;
  // Half a spacing of slack keeps the last line when repeated adding has carried v slightly past
  // top.
  for (double v = 0; v <= top + spacing / 2; v += spacing) {
    const double y = kTop + (1 - v / top) * kPlotHeight;
    grid += "M" + Coordinate(kLeft) + " " + Coordinate(y) + "H" + Coordinate(kLeft + kPlotWidth);
    out += "<text class=\"tick\" x=\"" + Coordinate(kLeft - 6) + "\" y=\"" + Coordinate(y + 4) +
           "\" text-anchor=\"end\">" + Figure(v, 0) + "</text>";
  }
  // Written before the bars because SVG paints in document order: the bars then cover the grid.
  out += "<path class=\"grid\" d=\"" + grid + "\"/>";
  // Fewer keys make wider groups: 20 keys get 44 px each, 5 keys 176 px.
  const double groupWidth = kPlotWidth / double(std::max<std::size_t>(rows.size(), 1));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const double left = kLeft + double(k) * groupWidth;
    AppendBars(out, table, *rows[k], left, groupWidth, top);
    // The key under its group, turned when the groups are narrow.
    const double x = left + groupWidth / 2;
    const double y = kTop + kPlotHeight + 14;
    out += "<text class=\"key\" x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) +
           "\" text-anchor=\"middle\">" + App::MarkupText(rows[k]->Key.substr(0, 12)) + "</text>";
  }
  out += "</svg>";
}

std::string Interval(const TFleetSide& side) {
  if (!HasInterval(side)) return "-";
  return Figure(side.Low, 0) + " \xe2\x80\x93 " + Figure(side.High, 0);
}

// A row has the key, three cells for the first label, five for each later one and the machine, so
// two labels make ten columns. The header counts Labels while the rows count Sides, so the two
// must be equally long for the columns to line up.
void AppendTable(std::string& out, const TFleetTable& table) {
  out += "<table class=\"fleet\"><thead><tr><th>machine key</th>";
  for (std::size_t l = 0; l < table.Labels.size(); ++l) {
    const std::string name = App::MarkupText(table.Labels[l]);
    out += "<th>" + name + " precise score</th><th>95 % interval</th><th>series</th>";
    if (l > 0) out += "<th>ratio to the first</th><th>verdict</th>";
  }
  out += "<th>machine</th></tr></thead><tbody>";
  for (const TFleetRow& row : table.Rows) {
    out += "<tr class=\"fleet-row\"><td>" + App::MarkupText(row.Key) + "</td>";
    for (std::size_t l = 0; l < row.Sides.size(); ++l) {
      const TFleetSide& side = row.Sides[l];
      out += "<td class=\"n\">" + Figure(side.Median, 0) + "</td><td class=\"n\">" +
             Interval(side) + "</td><td class=\"n\">" + std::to_string(side.Series) + "</td>";
      if (l == 0) continue;
      const TFleetVersus& versus = row.Versus[l - 1];
      out += "<td class=\"n\">" + Figure(versus.Ratio, 3) + "</td><td" +
             (versus.Significant ? " class=\"significant\">" : ">") +
             App::MarkupText(versus.Verdict) + "</td>";
    }
    out += "<td>" + App::MarkupText(row.Description) + "</td></tr>";
  }
  out += "</tbody></table>";
}

}  // namespace

// Holds just what the section adds. The plot, grid and tick classes of its charts get their looks
// from the history page's own style, so this has to go along with it.
std::string FleetStyle() {
  std::string css =
      "section.fleet .legend{margin:4px 0}section.fleet .legend span{margin-right:14px}"
      ".swatch{display:inline-block;width:12px;height:12px;margin-right:4px;vertical-align:-1px}"
      "svg .whisker{stroke:#222;stroke-width:1.5;fill:none}svg .key{font-size:10px;fill:#333}"
      "table.fleet{border-collapse:collapse;margin-top:12px;font-size:12px}"
      "table.fleet th,table.fleet td{border:1px solid #ddd;padding:2px 6px}"
      "table.fleet th{background:#eee}table.fleet td.n{text-align:right}"
      "table.fleet td.significant{font-weight:bold}";
  // Bars are SVG and take fill, while swatches are HTML spans and take background, so each colour
  // needs two rules.
  for (std::size_t i = 0; i < kFleetColourCount; ++i) {
    const std::string name = Class(i);
    css += "svg .bar." + name + "{fill:" + kFleetColours[i] + "}";
    css += ".swatch." + name + "{background:" + kFleetColours[i] + "}";
  }
  return css;
}

void AppendFleet(std::string& out, const TFleetTable& table) {
  out +=
      "<section class=\"fleet\"><h2>The labels side by side</h2><p class=\"meta\">Each bar "
      "is a label's precise score on a machine key: the median of the precise scores of its "
      "newest valid series there (up to " +
      std::to_string(kFleetSeries) +
      "), the whisker its 95 % interval; the table gives each later label against the first "
      "by compare's statistics, each series one value.</p><p class=\"legend\">";
  for (std::size_t l = 0; l < table.Labels.size(); ++l)
    out += "<span><span class=\"swatch " + Class(l) + "\"></span>" +
           App::MarkupText(table.Labels[l]) + "</span>";
  out += "</p>";
  if (table.Rows.empty()) out += "<p>No machine key has a valid series of these labels.</p>";
  // 45 rows make charts of 20, 20 and 5 keys; no rows make no chart.
  for (std::size_t first = 0; first < table.Rows.size(); first += kFleetChartKeys) {
    std::vector<const TFleetRow*> rows;
    for (std::size_t k = first; k < std::min(table.Rows.size(), first + kFleetChartKeys); ++k)
      rows.push_back(&table.Rows[k]);
    AppendChart(out, table, rows);
  }
  if (!table.Rows.empty()) AppendTable(out, table);
  out += "</section>";
}

}  // namespace History
