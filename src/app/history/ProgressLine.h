// How far a long command has come, on one line of a terminal ("import:
// 1,234 series"): redrawn at most four times a second, so that drawing
// costs nothing beside the work, and erased at the end, so the terminal is
// left as it was. Without a terminal (standard error a pipe or a file) it
// shows nothing: a log keeps no lines of \r.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace History {

class TProgressLine {
 public:
  // `terminal`: standard error when it is a terminal, else null.
  TProgressLine(std::ostream* terminal, std::string what);
  ~TProgressLine() { Clear(); }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  void Show(std::int64_t series);
  // Erases the line (before a line of its own goes to the terminal, say);
  // the next Show draws it again.
  void Clear();

 private:
  std::ostream* Terminal_;
  std::string What_;
  std::chrono::steady_clock::time_point Next_{};
  bool Shown_ = false;
};

// `count` with its thousands apart, as the totals print it: "2,998".
std::string Grouped(std::int64_t count);

}  // namespace History
