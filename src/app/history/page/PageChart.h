// One chart of the history page: a machine's series over time (one step of
// the x axis per series, oldest left, the axis marked where each day,
// month or year begins among them), each point its median with the band of
// its 95 % interval, invalid series hollow, the steps found marked with
// their change, environment changes and (on the precise score's chart)
// labels marked. On that chart each point names its series in its tooltip
// and links to its row of the table (PageText.h's SeriesAnchor); a phase's
// point is under it, on the same axis.
//
// The chart is an inline <svg class="chart"> styled by the page's CSS; its
// points are <a><circle class="pt"> (and "pt hollow"), its steps <g
// class="step">, environment changes <g class="env">, labels <g
// class="tag">, the time axis <g class="time">, so the page's tests count
// them in the browser's DOM. Steps whose change has no room above the plot
// are listed in a <p class="steps"> after the chart.
#pragma once

#include <string>
#include <vector>

#include "app/history/page/PageInput.h"
#include "app/stats/StepDetection.h"

namespace History {

struct TChartSpec {
  std::string Name;  // "precise score", or the phase's name
  std::string Unit;  // "pts", "ms"
  int Decimals = 0;
  // The labels marked and each point's tooltip and link: on the precise
  // score's chart, the first; the phases' charts, on the same axis under
  // it, leave them to it, which keeps the page small.
  bool Detailed = false;
  std::vector<TPageValue> Values;  // one per series of the machine
};

void AppendChart(std::string& out, const TPageMachine& machine, const TChartSpec& chart,
                 const std::vector<TStep>& steps);

}  // namespace History
