#include "app/history/page/PageChart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/history/page/PageLabels.h"
#include "app/history/page/PagePoints.h"
#include "app/history/page/PageText.h"
#include "app/history/page/PageTime.h"
#include "app/io/Markup.h"
#include "app/stats/TickSpacing.h"

namespace History {
namespace {

constexpr double kWidth = 960;
constexpr double kHeight = 230;
constexpr double kLeft = 64;
constexpr double kRight = 16;
constexpr double kTop = 38;  // two rows of step labels above the plot
constexpr double kBottom = 34;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr std::size_t kTagChars = 16;
constexpr double kFontPx = 11;  // the ticks', steps' and labels' texts (the page's CSS)
constexpr double kTextGap = 6;  // px at least between two texts side by side
constexpr std::size_t kStepRows = 2;
constexpr double kStepRowPx = 13;
constexpr std::size_t kTimePeriods = 8;  // calendar periods at most on the time axis

// Where series and values go on the chart.
class TScale {
 public:
  TScale(std::size_t count, double low, double high) : Count_(std::max<std::size_t>(count, 1)) {
    if (!(high - low > 1e-9 * std::max(std::fabs(low), std::fabs(high)))) {
      const double pad = std::max(std::fabs(low) * 0.01, 1e-6);
      low -= pad;
      high += pad;
    }
    const double pad = (high - low) * 0.06;
    Low_ = low - pad;
    High_ = high + pad;
  }
  // The middle of series `position` (fractional for a group).
  double X(double position) const { return kLeft + (position + 0.5) * kPlotWidth / Count_; }
  // The boundary just before series `index`.
  double Boundary(std::size_t index) const { return kLeft + double(index) * kPlotWidth / Count_; }
  double Y(double value) const { return kTop + (High_ - value) / (High_ - Low_) * kPlotHeight; }
  double Low() const { return Low_; }
  double High() const { return High_; }

 private:
  std::size_t Count_;
  double Low_ = 0;
  double High_ = 1;
};

int DecimalsFor(double spacing) {
  return spacing >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(spacing) - 1e-9)));
}

std::string At(double x, double y) { return Coordinate(x) + " " + Coordinate(y); }

void AppendValueAxis(std::string& out, const TScale& scale) {
  out += "<rect class=\"plot\" x=\"" + Coordinate(kLeft) + "\" y=\"" + Coordinate(kTop) +
         "\" width=\"" + Coordinate(kPlotWidth) + "\" height=\"" + Coordinate(kPlotHeight) + "\"/>";
  const double spacing = Model::TickSpacing(scale.High() - scale.Low(), 4);
  const int decimals = DecimalsFor(spacing);
  std::string grid;
  std::string labels;
  for (double v = std::ceil(scale.Low() / spacing) * spacing; v <= scale.High(); v += spacing) {
    const double y = scale.Y(v);
    grid += "M" + At(kLeft, y) + "H" + Coordinate(kLeft + kPlotWidth);
    labels += "<text class=\"tick\" x=\"" + Coordinate(kLeft - 6) + "\" y=\"" + Coordinate(y + 4) +
              "\" text-anchor=\"end\">" + Figure(v, decimals) + "</text>";
  }
  out += "<path class=\"grid\" d=\"" + grid + "\"/>" + labels;
}

// The time axis: a mark where each period of the calendar begins among
// the series (they are one step of the axis each, so the marks are as far
// apart as the series between them), its text where it has room.
void AppendTimeAxis(std::string& out, const TScale& scale, const std::vector<TPageSeries>& series) {
  std::vector<std::string> times;
  times.reserve(series.size());
  for (const TPageSeries& s : series) times.push_back(s.Time);
  std::string marks;
  std::string labels;
  double right = -std::numeric_limits<double>::infinity();
  for (const TTimeTick& tick : TimeTicks(times, kTimePeriods)) {
    const double x = scale.Boundary(tick.Index);
    const double width = TextWidth(tick.Text, kFontPx);
    if (x - width / 2 < right + kTextGap) continue;
    right = x + width / 2;
    marks += "M" + At(x, kTop + kPlotHeight) + "v5";
    labels += "<text class=\"tick\" x=\"" + Coordinate(x) + "\" y=\"" +
              Coordinate(kHeight - kBottom + 18) + "\" text-anchor=\"middle\">" + tick.Text +
              "</text>";
  }
  if (!marks.empty()) out += "<g class=\"time\"><path d=\"" + marks + "\"/>" + labels + "</g>";
}

// The bands of consecutive points with known intervals, one closed outline
// each, all in one path.
void AppendBand(std::string& out, const std::vector<TChartPoint>& points, const TScale& scale) {
  std::string d;
  for (std::size_t from = 0; from < points.size();) {
    if (!HasInterval(points[from].Value)) {
      ++from;
      continue;
    }
    std::size_t to = from;
    while (to + 1 < points.size() && HasInterval(points[to + 1].Value)) ++to;
    const double widen = from == to ? 2.5 : 0;
    auto x = [&](std::size_t i) { return scale.X((points[i].First + points[i].Last) / 2.0); };
    d += "M" + At(x(from) - widen, scale.Y(points[from].Value.High));
    for (std::size_t i = from; i <= to; ++i) d += "L" + At(x(i), scale.Y(points[i].Value.High));
    d += "L" + At(x(to) + widen, scale.Y(points[to].Value.High));
    d += "L" + At(x(to) + widen, scale.Y(points[to].Value.Low));
    for (std::size_t i = to + 1; i-- > from;) d += "L" + At(x(i), scale.Y(points[i].Value.Low));
    d += "L" + At(x(from) - widen, scale.Y(points[from].Value.Low)) + "Z";
    from = to + 1;
  }
  if (!d.empty()) out += "<path class=\"band\" d=\"" + d + "\"/>";
}

void AppendLine(std::string& out, const std::vector<TChartPoint>& points, const TScale& scale) {
  if (points.size() < 2) return;
  std::string d;
  for (const TChartPoint& p : points)
    d += (d.empty() ? "M" : "L") + At(scale.X((p.First + p.Last) / 2.0), scale.Y(p.Value.Median));
  out += "<path class=\"line\" d=\"" + d + "\"/>";
}

std::string VerticalAt(double x) {
  return "<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(kTop) + "\" x2=\"" +
         Coordinate(x) + "\" y2=\"" + Coordinate(kTop + kPlotHeight) + "\"/>";
}

// "#23": a series as the command line names it.
std::string Named(const TPageSeries& series) { return "#" + std::to_string(series.Id); }

void AppendChanges(std::string& out, const TPageMachine& machine, const TScale& scale) {
  for (const TEnvironmentChange& change : machine.Changes) {
    if (change.Index >= machine.Series.size()) continue;
    std::string title = "environment changed at " + Named(machine.Series[change.Index]) + ":";
    for (const TFieldChange& field : change.Fields)
      title += "\n" + App::MarkupText(field.Field) + ": " + App::MarkupText(field.Before) +
               " \xe2\x86\x92 " + App::MarkupText(field.After);
    const double x = scale.Boundary(change.Index);
    out += "<g class=\"env\">" + VerticalAt(x) + "<text x=\"" + Coordinate(x + 3) + "\" y=\"" +
           Coordinate(kTop + kPlotHeight - 4) + "\">env</text><title>" + title + "</title></g>";
  }
}

// Each step's dashed line with its change above the plot, in the first of
// the rows there where it covers no other; a change with room in none is
// left to `unlabelled`, which the page lists under the chart.
void AppendSteps(std::string& out, std::string& unlabelled, const std::vector<TStep>& steps,
                 const TPageMachine& machine, const TChartSpec& chart, const TScale& scale) {
  std::vector<TLabelBox> boxes;
  boxes.reserve(steps.size());
  for (const TStep& step : steps)
    boxes.push_back(
        {scale.Boundary(step.Index), TextWidth(PercentChange(step.ChangePercent), kFontPx)});
  const std::vector<std::size_t> rows = LabelRows(boxes, kStepRows, kTextGap);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TStep& step = steps[i];
    const std::string name = Named(machine.Series[step.Index]);
    const std::string change = PercentChange(step.ChangePercent);
    out += "<g class=\"step\">" + VerticalAt(boxes[i].Middle);
    if (rows[i] != kNoRow) {
      out += "<text x=\"" + Coordinate(boxes[i].Middle) + "\" y=\"" +
             Coordinate(kTop - 6 - double(rows[i]) * kStepRowPx) + "\" text-anchor=\"middle\">" +
             change + "</text>";
    } else {
      unlabelled += unlabelled.empty() ? "" : ", ";
      unlabelled += name;
      unlabelled += " " + change;
    }
    out += "<title>step at " + name + ": " + Figure(step.Before, chart.Decimals) +
           " \xe2\x86\x92 " + Figure(step.After, chart.Decimals);
    out += " " + chart.Unit + " (" + change + ")</title></g>";
  }
}

// "#23, 2026-12-18 17:40, precise score 1234.5 pts [1220.0, 1249.0]": the
// series, its time, what the point shows; for a group its first and last
// series and how many it stands for.
std::string PointTitle(const TChartPoint& point, const TPageMachine& machine,
                       const TChartSpec& chart) {
  const TPageValue& v = point.Value;
  std::string value = Figure(v.Median, chart.Decimals) + " " + chart.Unit;
  if (HasInterval(v))
    value += " [" + Figure(v.Low, chart.Decimals) + ", " + Figure(v.High, chart.Decimals) + "]";
  const std::string name = App::MarkupText(chart.Name);
  const TPageSeries& first = machine.Series[point.First];
  if (point.First != point.Last) {
    return Named(first) + "\xe2\x80\x93" + Named(machine.Series[point.Last]) + " (" +
           std::to_string(point.Last - point.First + 1) + " series), median " + name + " " + value +
           ", " + std::to_string(point.Invalid) + " not valid";
  }
  const std::optional<std::int64_t> seconds = UtcSeconds(first.Time);
  std::string title = Named(first) + ", " +
                      (seconds ? MinuteText(*seconds) : App::MarkupText(first.Time)) + ", " + name +
                      " " + value;
  if (!first.Label.empty()) title += ", label " + App::MarkupText(first.Label);
  if (!first.Valid) title += ", not valid";
  return title;
}

// On the detailed chart each point names its series in its tooltip and
// links to its row of the table (a group's to its newest series, the first
// of its rows there); the phases' charts, drawn on the same axis under it,
// leave that to it, which keeps the page small.
void AppendPoints(std::string& out, const std::vector<TChartPoint>& points,
                  const TPageMachine& machine, const TChartSpec& chart, const TScale& scale) {
  for (const TChartPoint& p : points) {
    const std::string circle = std::string("<circle class=\"") + (p.Hollow ? "pt hollow" : "pt") +
                               "\" cx=\"" + Coordinate(scale.X((p.First + p.Last) / 2.0)) +
                               "\" cy=\"" + Coordinate(scale.Y(p.Value.Median)) + "\"";
    if (!chart.Detailed) {
      out += circle + "/>";
      continue;
    }
    out += "<a href=\"#" + SeriesAnchor(machine.Series[p.Last].Id) + "\">" + circle + "><title>" +
           PointTitle(p, machine, chart) + "</title></circle></a>";
  }
}

// The first `count` characters of `text` (whole UTF-8 sequences), "…" after
// them when there was more.
std::string Shortened(const std::string& text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == count) return text.substr(0, i) + "\xe2\x80\xa6";
  }
  return text;
}

// A tick where the label changes from the series before; its text where
// it covers no text before it.
void AppendTags(std::string& out, const TPageMachine& machine, const TScale& scale) {
  double right = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < machine.Series.size(); ++i) {
    const std::string& label = machine.Series[i].Label;
    if (label.empty() || (i > 0 && machine.Series[i - 1].Label == label)) continue;
    const double x = scale.X(double(i));
    out += "<g class=\"tag\"><path d=\"M" + At(x, kTop) + "v8\"/>";
    // (the text as shown: an escaped control character is wider)
    const std::string text = App::MarkupText(Shortened(label, kTagChars));
    if (x + 3 >= right + kTextGap) {
      out += "<text x=\"" + Coordinate(x + 3) + "\" y=\"" + Coordinate(kTop + 12) + "\">" + text +
             "</text>";
      right = x + 3 + TextWidth(text, kFontPx);
    }
    out += "<title>label from " + Named(machine.Series[i]) + ": " + App::MarkupText(label) +
           "</title></g>";
  }
}

}  // namespace

void AppendChart(std::string& out, const TPageMachine& machine, const TChartSpec& chart,
                 const std::vector<TStep>& steps) {
  const std::vector<TChartPoint> points = ChartPoints(chart.Values, machine.Series);
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const TChartPoint& p : points) {
    low = std::min(low, HasInterval(p.Value) ? p.Value.Low : p.Value.Median);
    high = std::max(high, HasInterval(p.Value) ? p.Value.High : p.Value.Median);
  }
  if (points.empty()) low = high = 0;
  const TScale scale(machine.Series.size(), low, high);
  out += "<svg class=\"chart\" data-chart=\"" + App::MarkupText(chart.Name) + "\" width=\"" +
         Coordinate(kWidth) + "\" height=\"" + Coordinate(kHeight) + "\" viewBox=\"0 0 " +
         Coordinate(kWidth) + " " + Coordinate(kHeight) + "\" role=\"img\" aria-label=\"" +
         App::MarkupText(chart.Name) + " over time\">";
  AppendValueAxis(out, scale);
  AppendTimeAxis(out, scale, machine.Series);
  AppendBand(out, points, scale);
  AppendLine(out, points, scale);
  AppendChanges(out, machine, scale);
  std::string unlabelled;
  AppendSteps(out, unlabelled, steps, machine, chart, scale);
  AppendPoints(out, points, machine, chart, scale);
  if (chart.Detailed) AppendTags(out, machine, scale);
  out += "</svg>";
  if (!unlabelled.empty())
    out += "<p class=\"steps\">Steps not labelled above: " + unlabelled + "</p>";
}

}  // namespace History
