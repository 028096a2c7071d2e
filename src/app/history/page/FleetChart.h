// The fleet's labels side by side on the history page: grouped bars, one
// group per machine key and one bar per label, each bar the label's precise
// score on that key (the median of its series' precise scores) with its
// 95 % interval as a whisker, then the table of
// the same figures with each later label against the first.
//
// The section is <section class="fleet">; its charts are <svg
// class="fleet-chart"> of at most kFleetChartKeys keys each, their bars
// <rect class="bar l0"> (l1, ... per label), their whiskers <path
// class="whisker">, the legend <span class="swatch l0">, and the table's
// rows <tr class="fleet-row">, so the page's tests count them in the DOM.
#pragma once

#include <cstddef>
#include <string>

#include "app/history/page/FleetInput.h"

namespace History {

inline constexpr std::size_t kFleetChartKeys = 20;

// The labels' bar colours in order (opaque, so a screenshot holds exactly
// these); a label past the last takes the colours again from the first.
inline constexpr const char* kFleetColours[] = {"#3b7dd8", "#f0a030", "#4caf50",
                                                "#9c5fc0", "#d9534f", "#607d8b"};
inline constexpr std::size_t kFleetColourCount = std::size(kFleetColours);

// The CSS the section needs, for the page's style element.
std::string FleetStyle();

void AppendFleet(std::string& out, const TFleetTable& table);

}  // namespace History
