// The table of a machine's series on the history page, newest first: its
// id (the store's), its median score and what each chart shows of it, its
// validity with the reasons, the steps that begin at it and the
// environment changes it is the first series after. Each row is <tr
// id="series-ID">, which the charts' points link to.
#pragma once

#include <string>
#include <vector>

#include "app/history/page/PageInput.h"
#include "app/stats/StepDetection.h"

namespace History {

// A step found in one chart, for the table.
struct TNamedStep {
  std::string Chart;  // "precise score" or the phase's name, as given
  TStep Step;
};

void AppendSeriesTable(std::string& out, const TPageMachine& machine,
                       const std::vector<std::string>& phaseNames,
                       const std::vector<TNamedStep>& steps);

}  // namespace History
