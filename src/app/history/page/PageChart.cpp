#include "app/history/page/PageChart.h"

#include <algorithm>
#include <cmath>

#include "app/history/page/PagePoints.h"
#include "app/history/page/PageText.h"
#include "app/io/Markup.h"
#include "app/stats/TickSpacing.h"

namespace History {
namespace {

constexpr double kWidth = 960;
constexpr double kHeight = 230;
constexpr double kLeft = 64;
constexpr double kRight = 16;
constexpr double kTop = 24;
constexpr double kBottom = 34;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr double kTagSpacing = 96;  // px between two label texts
constexpr std::size_t kTagChars = 16;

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

void AppendAxes(std::string& out, const TScale& scale, std::size_t count) {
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
  const auto every = std::size_t(std::max(1.0, Model::TickSpacing(double(count), 8)));
  for (std::size_t n = 1; n <= count; n += (n == 1 && every > 1 ? every - 1 : every)) {
    labels += "<text class=\"tick\" x=\"" + Coordinate(scale.X(double(n - 1))) + "\" y=\"" +
              Coordinate(kHeight - kBottom + 16) + "\" text-anchor=\"middle\">#" +
              std::to_string(n) + "</text>";
  }
  out += "<path class=\"grid\" d=\"" + grid + "\"/>" + labels;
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

void AppendChanges(std::string& out, const TPageMachine& machine, const TScale& scale) {
  for (const TEnvironmentChange& change : machine.Changes) {
    if (change.Index >= machine.Series.size()) continue;
    std::string title = "environment changed at #" + std::to_string(change.Index + 1) + ":";
    for (const TFieldChange& field : change.Fields)
      title += "\n" + App::MarkupText(field.Field) + ": " + App::MarkupText(field.Before) +
               " \xe2\x86\x92 " + App::MarkupText(field.After);
    const double x = scale.Boundary(change.Index);
    out += "<g class=\"env\">" + VerticalAt(x) + "<text x=\"" + Coordinate(x + 3) + "\" y=\"" +
           Coordinate(kTop + kPlotHeight - 4) + "\">env</text><title>" + title + "</title></g>";
  }
}

void AppendSteps(std::string& out, const std::vector<TStep>& steps, const TChartSpec& chart,
                 const TScale& scale) {
  for (const TStep& step : steps) {
    const double x = scale.Boundary(step.Index);
    const std::string change = PercentChange(step.ChangePercent);
    out += "<g class=\"step\">";
    out += VerticalAt(x);
    out += "<text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(kTop - 6) +
           "\" text-anchor=\"middle\">" + change + "</text>";
    out += "<title>step at #" + std::to_string(step.Index + 1) + ": " +
           Figure(step.Before, chart.Decimals) + " \xe2\x86\x92 ";
    out += Figure(step.After, chart.Decimals) + " " + chart.Unit + " (" + change + ")</title></g>";
  }
}

std::string PointTitle(const TChartPoint& point, const TPageMachine& machine,
                       const TChartSpec& chart) {
  const TPageValue& v = point.Value;
  std::string value = Figure(v.Median, chart.Decimals) + " " + chart.Unit;
  if (HasInterval(v))
    value += " [" + Figure(v.Low, chart.Decimals) + ", " + Figure(v.High, chart.Decimals) + "]";
  if (point.First != point.Last) {
    return "#" + std::to_string(point.First + 1) + "\xe2\x80\x93#" +
           std::to_string(point.Last + 1) + ": median " + value + ", " +
           std::to_string(point.Invalid) + " invalid";
  }
  const TPageSeries& series = machine.Series[point.First];
  std::string title = "#" + std::to_string(point.First + 1) + " " + App::MarkupText(series.Time);
  if (!series.Label.empty()) title += " [" + App::MarkupText(series.Label) + "]";
  title += ": " + value;
  if (!series.Valid) title += ", invalid";
  return title;
}

void AppendPoints(std::string& out, const std::vector<TChartPoint>& points,
                  const TPageMachine& machine, const TChartSpec& chart, const TScale& scale) {
  for (const TChartPoint& p : points) {
    out += std::string("<circle class=\"") + (p.Hollow ? "pt hollow" : "pt") + "\" cx=\"" +
           Coordinate(scale.X((p.First + p.Last) / 2.0)) + "\" cy=\"" +
           Coordinate(scale.Y(p.Value.Median)) + "\"";
    out += chart.Detailed ? "><title>" + PointTitle(p, machine, chart) + "</title></circle>" : "/>";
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
// there is room for it since the last one.
void AppendTags(std::string& out, const TPageMachine& machine, const TScale& scale) {
  double lastText = -kTagSpacing;
  for (std::size_t i = 0; i < machine.Series.size(); ++i) {
    const std::string& label = machine.Series[i].Label;
    if (label.empty() || (i > 0 && machine.Series[i - 1].Label == label)) continue;
    const double x = scale.X(double(i));
    out += "<g class=\"tag\"><path d=\"M" + At(x, kTop) + "v8\"/>";
    if (x - lastText >= kTagSpacing) {
      out += "<text x=\"" + Coordinate(x + 3) + "\" y=\"" + Coordinate(kTop + 12) + "\">" +
             App::MarkupText(Shortened(label, kTagChars)) + "</text>";
      lastText = x;
    }
    out += "<title>label from #" + std::to_string(i + 1) + ": " + App::MarkupText(label) +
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
  AppendAxes(out, scale, machine.Series.size());
  AppendBand(out, points, scale);
  AppendLine(out, points, scale);
  AppendChanges(out, machine, scale);
  AppendSteps(out, steps, chart, scale);
  AppendPoints(out, points, machine, chart, scale);
  if (chart.Detailed) AppendTags(out, machine, scale);
  out += "</svg>";
}

}  // namespace History
