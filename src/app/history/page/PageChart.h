// One chart of the history page: a machine's series over time (one step of
// the x axis per series, oldest left), each point its median with the band
// of its 95 % interval, invalid series hollow, the steps found marked with
// their change, environment changes and (on the score's chart) labels
// marked, and (on the score's chart) every point's details in its tooltip.
//
// The chart is an inline <svg class="chart"> styled by the page's CSS; its
// points are <circle class="pt"> (and "pt hollow"), its steps <g
// class="step">, environment changes <g class="env">, labels <g
// class="tag">, so the page's tests count them in the browser's DOM.
#pragma once

#include <string>
#include <vector>

#include "app/history/page/PageInput.h"
#include "app/stats/StepDetection.h"

namespace History {

struct TChartSpec {
  std::string Name;  // "score", or the phase's name
  std::string Unit;  // "pts", "ms"
  int Decimals = 0;
  // The labels marked and each point's details in its tooltip: on the
  // score's chart; the phases' charts leave them to the table, which keeps
  // the page small.
  bool Detailed = false;
  std::vector<TPageValue> Values;  // one per series of the machine
};

void AppendChart(std::string& out, const TPageMachine& machine, const TChartSpec& chart,
                 const std::vector<TStep>& steps);

}  // namespace History
