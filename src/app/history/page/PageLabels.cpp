/*
 * Estimates how wide a text can be by adding up a bound for each character, and gives each label a
 * row by a greedy pass from left to right. The two parts don't call each other: LabelRows takes
 * the widths its caller has put in the boxes.
 */
#include "app/history/page/PageLabels.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace History {

namespace {

// An upper bound, in em, of the advance of one character in DejaVu Sans
// and DejaVu Sans Bold.
double Advance(unsigned char c) {
  if (c >= '0' && c <= '9') return 0.72;
  if (c == ' ' || c == '.' || c == ',' || c == '-' || c == ':' || c == '\'' || c == '|')
    return 0.45;
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c >= 0x80) return 1.1;
  if (c >= 'a' && c <= 'z') return 0.75;
  return 1.0;  // capitals, "+", "%", "#" and the rest
}

}  // namespace

double TextWidth(const std::string& text, double fontPx) {
  double em = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) em += Advance(byte);  // a UTF-8 sequence counts once
  }
  return em * fontPx;
}

std::vector<std::size_t> LabelRows(const std::vector<TLabelBox>& labels, std::size_t rows,
                                   double gap) {
  std::vector<std::size_t> order(labels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorting indices leaves `labels` untouched, so `placed` can answer in the caller's order.
  std::stable_sort(order.begin(), order.end(), [&labels](std::size_t a, std::size_t b) {
    return labels[a].Middle < labels[b].Middle;
  });
  std::vector<double> rightEdge(rows, -std::numeric_limits<double>::infinity());
  std::vector<std::size_t> placed(labels.size(), kNoRow);
  for (const std::size_t i : order) {
    const double left = labels[i].Middle - labels[i].Width / 2;
    for (std::size_t row = 0; row < rows; ++row) {
      // With a gap of 4 and row 0 filled up to 100, a label from 100 to 140 tries row 1, since 100
      // < 104.
      if (left < rightEdge[row] + gap) continue;
      placed[i] = row;
      rightEdge[row] = labels[i].Middle + labels[i].Width / 2;
      break;
    }
  }
  return placed;
}

}  // namespace History
