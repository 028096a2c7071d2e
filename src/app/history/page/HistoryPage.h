// The history page (`history report --html FILE`): one self-contained HTML
// file, its charts inline SVG and its style inline CSS, with no script and
// nothing to fetch (its Content-Security-Policy forbids every fetch), so it
// shows the same offline, from a mail, or years later.
//
// Its parts, in order (kParts in HistoryPage.cpp): what it shows, an index
// of the machine keys, the store's decisions (a section, empty while there
// are none), the labels side by side when asked for (FleetChart.h), and
// per machine key: a heading with the key's environment, a chart of the
// precise score over time and one per phase (app/history/page/PageChart.h),
// and the table of its series (app/history/page/PageTable.h). The steps are
// those FindSteps finds in each chart's valid series. A series is named by
// its id in the store everywhere, "#23", and its row is the anchor
// "series-23" that its points link to.
//
// Size: about 1 kB per series with four phases, and a history longer than
// kMaxChartPoints series is drawn in groups (app/history/page/PagePoints.h), so
// 1,000 series on one machine key make a page of well under 1 MB
// (perf/page prints the figure).
#pragma once

#include <string>

#include "app/history/page/PageInput.h"

namespace History {

// The page. Throws std::invalid_argument, naming the machine key and the
// series, when a series has not one value per phase name or the id of
// another series, or an environment change names a series that is not
// there.
std::string HistoryPageHtml(const TPageInput& input);

// Writes the page to `path` with the programs' safe writer
// (app/io/OutputFile.h). Throws App::TFileError when it cannot be written,
// std::invalid_argument as HistoryPageHtml does (and then writes nothing).
void WriteHistoryPage(const std::string& path, const TPageInput& input);

}  // namespace History
