/*
 * Redraws a count in place, without a newline, and flushes so that it appears at once. Shown_
 * links Show and Clear: it is set only after a draw, so Clear needs no null check of its own.
 */
#include "app/history/ProgressLine.h"

#include <utility>

namespace History {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
// To the line's start, and erased to its end.
constexpr char kEraseLine[] = "\r\033[K";

}  // namespace

TProgressLine::TProgressLine(std::ostream* terminal, std::string what)
    : Terminal_(terminal), What_(std::move(what)) {}

void TProgressLine::Show(std::int64_t series) {
  if (Terminal_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  // After a Clear the next call draws without waiting for Next_.
  if (Shown_ && now < Next_) return;
  *Terminal_ << kEraseLine << What_ << ": " << Grouped(series) << " series" << std::flush;
  Next_ = now + kRedrawEvery;
  Shown_ = true;
}

void TProgressLine::Clear() {
  if (!Shown_) return;
  *Terminal_ << kEraseLine << std::flush;
  Shown_ = false;
}

std::string Grouped(std::int64_t count) {
  const std::string digits = std::to_string(count < 0 ? -count : count);
  std::string text = count < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: "1234" gets one at i = 1, with 3
    // left.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace History
