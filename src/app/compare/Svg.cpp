/*
 * Writes the report as an SVG picture straight to the stream: a title and legend, then a grid of
 * panels with one panel per measure. The page height goes into the opening tag, so it is computed
 * from the numbers of results, comparisons and measures before anything is drawn; PrintSvg,
 * Legend, Panel and PanelHeight must therefore agree on the same line heights and margins. Each
 * panel finds its own scale, which Axis and Runs both use to turn times into heights. A result
 * keeps one colour throughout, chosen by its index.
 */
#include "app/compare/Svg.h"

#include <algorithm>
#include <cmath>

#include "app/compare/Format.h"
#include "app/io/Markup.h"
#include "app/stats/SortedCopy.h"
#include "app/stats/TickSpacing.h"

namespace Runner::Compare {
namespace {

// Colours told apart also with the common colour-vision deficiencies.
constexpr const char* kColours[] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                    "#e69f00", "#56b4e9", "#000000", "#f0e442"};
constexpr int kColumns = 3;  // panels per row
constexpr int kPanelWidth = 320;
constexpr int kPlotHeight = 220;
constexpr int kLineHeight = 16;
constexpr int kMargin = 20;
constexpr int kAxisWidth = 56;  // tick labels left of a plot
// More runs than this are drawn as this many evenly spaced quantiles, so
// that the picture stays small and quick to render at any run count.
constexpr std::size_t kMaxDots = 300;

// The colours start again after the eighth, so results 0 and 8 share one.
const char* Colour(std::size_t result) { return kColours[result % std::size(kColours)]; }

// The text is escaped but the attributes are written as they are, and they must begin with a space
// because none is added before them. Line adds that space itself.
void Text(std::ostream& out, double x, double y, const std::string& text,
          const std::string& attributes = "") {
  out << "<text x=\"" << Fixed(x, 1) << "\" y=\"" << Fixed(y, 1) << "\"" << attributes << ">"
      << App::MarkupText(text) << "</text>\n";
}

void Line(std::ostream& out, double x1, double y1, double x2, double y2, const std::string& style) {
  out << "<line x1=\"" << Fixed(x1, 1) << "\" y1=\"" << Fixed(y1, 1) << "\" x2=\"" << Fixed(x2, 1)
      << "\" y2=\"" << Fixed(y2, 1) << "\" " << style << "/>\n";
}

// An axis from 0 to a round number at or above the largest time, in steps
// of 1, 2 or 5 times a power of ten.
struct TScale {
  // These defaults serve a panel with no time above zero: an axis from 0 to 1, which also keeps
  // the divisions by Top away from zero.
  double Top = 1;
  double Step = 0.2;
  int Decimals = 1;
};

TScale ScaleFor(double largest) {
  // Written as a negation so that NaN ends here too.
  if (!(largest > 0)) return {};
  const double step = Model::TickSpacing(largest, 5);
  // Just enough decimals to tell the ticks apart: a step of 0.2 has a logarithm near -0.7, whose
  // floor -1 gives one decimal, while 5 and 20 give none. The small addend keeps an exact power of
  // ten from falling to the next lower floor through rounding.
  const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
  // With a step of 2, a largest time of 7.3 gives ceil(3.65) = 4 steps and a top of 8. The small
  // subtraction stops a time that lies on a tick from gaining an extra step.
  return {std::ceil(largest / step - 1e-9) * step, step, decimals};
}

struct TPanel {
  double Left = 0;  // of the plot area
  double Top = 0;
  double Width = 0;
};

int HeaderLines(const TCompareReport& report) { return 1 + int(report.Comparisons.size()); }

// With one comparison this is 32 + 220 + 32 + 20 = 304. Panel puts the plot one line below the
// header lines, from 48 to 268, and the result labels at 284, so a change there needs one here.
int PanelHeight(const TCompareReport& report) {
  return HeaderLines(report) * kLineHeight + kPlotHeight + 2 * kLineHeight + kMargin;
}

void PanelHeader(std::ostream& out, const TCompareReport& report, std::size_t measure, double x,
                 double y) {
  Text(out, x, y, report.Results.front().Measures[measure].Name + " (ms)",
       " font-weight=\"bold\" font-size=\"14\"");
  for (std::size_t c = 0; c < report.Comparisons.size(); ++c) {
    const TComparison& comparison = report.Comparisons[c];
    // A comparison's measures must be in the same order as the results' measures, as one index
    // serves both.
    const TMeasureComparison& row = comparison.Measures[measure];
    Text(out, x, y + kLineHeight * double(c + 1),
         ResultLabel(comparison.New) + ": " + Percent(row.ChangePercent()) + ", " +
             VerdictText(row.Verdict) + " (p " + PValue(row.Test.PValue) + ")",
         " fill=\"" + std::string(Colour(comparison.New)) + "\"" +
             (row.Verdict == TVerdict::Faster || row.Verdict == TVerdict::Slower
                  ? " font-weight=\"bold\""
                  : ""));
  }
}

void Axis(std::ostream& out, const TPanel& panel, const TScale& scale) {
  const double bottom = panel.Top + kPlotHeight;
  // Each tick is computed from k, so rounding errors do not add up, and the small allowance keeps
  // the last one, at Top, from being lost. A top of 8 in steps of 2 draws five lines.
  for (int k = 0; k * scale.Step <= scale.Top + scale.Step * 1e-6; ++k) {
    const double value = k * scale.Step;
    // SVG's y grows downwards, so heights are taken off the bottom: 2 on a scale to 8 lies 55
    // above it.
    const double y = bottom - value / scale.Top * kPlotHeight;
    Line(out, panel.Left, y, panel.Left + panel.Width, y, "stroke=\"#dddddd\"");
    Text(out, panel.Left - 6, y + 4, Fixed(value, scale.Decimals), " text-anchor=\"end\"");
  }
  Line(out, panel.Left, panel.Top, panel.Left, bottom, "stroke=\"#888888\"");
}

// The times to draw: every run's, or kMaxDots quantiles of them (the
// smallest and the largest among them).
std::vector<double> Dots(const std::vector<double>& ms) {
  if (ms.size() <= kMaxDots) return ms;
  const std::vector<double> sorted = Model::SortedCopy(ms);
  std::vector<double> dots;
  // Multiplying before the whole-number division spreads the rounding. For 1000 runs the indexes
  // go 0, 3, 6 and so on, and the last is 299 * 999 / 299 = 999, the largest time; dividing first
  // would end at 897.
  for (std::size_t k = 0; k < kMaxDots; ++k)
    dots.push_back(sorted[k * (sorted.size() - 1) / (kMaxDots - 1)]);
  return dots;
}

// One result's runs as dots, shifted sideways in a fixed pattern by run
// number so equal times stay visible, and a bar at their median.
void Runs(std::ostream& out, const std::vector<double>& ms, double centre, const TPanel& panel,
          const TScale& scale, const char* colour) {
  constexpr double kShift[] = {0, 6, -6, 12, -12};
  const double bottom = panel.Top + kPlotHeight;
  const std::vector<double> dots = Dots(ms);
  for (std::size_t k = 0; k < dots.size(); ++k) {
    const double x = centre + kShift[k % std::size(kShift)];
    const double y = bottom - dots[k] / scale.Top * kPlotHeight;
    out << "<circle cx=\"" << Fixed(x, 1) << "\" cy=\"" << Fixed(y, 1) << "\" r=\"3.5\" fill=\""
        << colour << "\" fill-opacity=\"0.6\"/>\n";
  }
  // The median is taken over all the runs, not over the dots drawn for them.
  const double y = bottom - Median(ms) / scale.Top * kPlotHeight;
  Line(out, centre - 20, y, centre + 20, y,
       "stroke=\"" + std::string(colour) + "\" stroke-width=\"2.5\"");
}

void Panel(std::ostream& out, const TCompareReport& report, std::size_t measure) {
  const int column = int(measure) % kColumns;
  const int row = int(measure) / kColumns;
  const double x = kMargin + column * kPanelWidth;
  // The title, the legend and the note below it take up this space, and PrintSvg counts the same
  // amount into the page height.
  const double y = 3 * kLineHeight + double(report.Results.size()) * kLineHeight + kMargin +
                   row * PanelHeight(report);
  PanelHeader(out, report, measure, x, y + kLineHeight);
  const TPanel panel{x + kAxisWidth, y + (HeaderLines(report) + 1) * kLineHeight,
                     kPanelWidth - kAxisWidth - kMargin};
  // One scale for all results in the panel, so that their heights can be compared; another panel
  // may have a different one.
  double largest = 0;
  for (const TResult& result : report.Results)
    for (double ms : result.Measures[measure].Ms) largest = std::max(largest, ms);
  const TScale scale = ScaleFor(largest);
  // SVG paints in document order, so the grid comes first and the dots lie over it.
  Axis(out, panel, scale);
  // Each result gets an equal share of the width and sits in its middle: two results in 244 have
  // centres at 61 and 183.
  const double spacing = panel.Width / double(report.Results.size());
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    const double centre = panel.Left + spacing * (double(i) + 0.5);
    Runs(out, report.Results[i].Measures[measure].Ms, centre, panel, scale, Colour(i));
    Text(out, centre, panel.Top + kPlotHeight + kLineHeight, ResultLabel(i),
         " text-anchor=\"middle\" fill=\"" + std::string(Colour(i)) + "\"");
  }
}

bool Summarised(const TCompareReport& report) {
  for (const TResult& result : report.Results)
    if (result.Measures.front().Ms.size() > kMaxDots) return true;
  return false;
}

void Legend(std::ostream& out, const TCompareReport& report) {
  Text(out, kMargin, kMargin + 4,
       Summarised(report) ? "kolmira-bench compare: the runs' times (" + std::to_string(kMaxDots) +
                                " quantiles a result) and the median (bar), per phase"
                          : "kolmira-bench compare: the time of every run (dot) and the median "
                            "(bar), per phase",
       " font-weight=\"bold\" font-size=\"15\"");
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    const TResult& result = report.Results[i];
    // The first result's line is at 48 and each further one 16 lower. The note after the loop uses
    // the same sum with the number of results, which puts it on the next line.
    const double y = kMargin + 4 + kLineHeight * double(i + 1.5);
    out << "<circle cx=\"" << kMargin + 5 << "\" cy=\"" << Fixed(y - 4, 1) << "\" r=\"5\" fill=\""
        << Colour(i) << "\"/>\n";
    Text(out, kMargin + 16, y,
         ResultLabel(i) + "  " + result.Path + "  (" +
             std::to_string(result.Measures.front().Ms.size()) + " runs" +
             (i == 0 ? ", the base" : "") + ")");
  }
  Text(out, kMargin, kMargin + 4 + kLineHeight * (double(report.Results.size()) + 1.5),
       "Changes are of the median against A; verdicts need the block-bootstrap interval to exclude "
       "1, the rank test over blocks p < " +
           Short(report.Settings.Alpha) + " and a change beyond " +
           Short(report.Settings.ThresholdPercent) + " %.",
       " fill=\"#555555\"");
}

}  // namespace

void PrintSvg(std::ostream& out, const TCompareReport& report) {
  const std::size_t measures = report.Results.front().Measures.size();
  // Rounded up, so that a last row only partly filled still gets its height: seven measures need
  // (7 + 2) / 3 = 3 rows.
  const int rows = int((measures + kColumns - 1) / kColumns);
  const int width = 2 * kMargin + kColumns * kPanelWidth;
  const int height = 3 * kLineHeight + int(report.Results.size()) * kLineHeight + 2 * kMargin +
                     rows * PanelHeight(report);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  Legend(out, report);
  for (std::size_t m = 0; m < measures; ++m) Panel(out, report, m);
  out << "</svg>\n";
}

}  // namespace Runner::Compare
