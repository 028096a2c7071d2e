// Where a chart of the history page puts its texts so that none covers
// another: the page has no script to measure them, so each text's width is
// estimated from its characters, on the safe side for the page's fonts
// (the browser test measures the boxes the browser draws).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace History {

// An upper bound of the width in pixels of `text` at `fontPx` pixels in
// the page's font, DejaVu Sans, bold or not (a UTF-8 sequence counts as one
// wide character).
double TextWidth(const std::string& text, double fontPx);

// A text centred at `Middle` that is `Width` pixels wide.
struct TLabelBox {
  double Middle = 0;
  double Width = 0;
};

inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// Each label's row, 0 .. rows - 1, so that two labels in one row are at
// least `gap` pixels apart: the first row with room, left to right; kNoRow
// for a label that fits in none (the chart lists it below instead).
// `labels` in any order; the answer in theirs.
std::vector<std::size_t> LabelRows(const std::vector<TLabelBox>& labels, std::size_t rows,
                                   double gap);

}  // namespace History
