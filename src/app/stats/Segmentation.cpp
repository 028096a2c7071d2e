#include "app/stats/Segmentation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace History {
namespace {

// Dynamic programming over the end of the last segment, best[t] being the
// least cost of z[0, t), with two exact prunings of the candidate starts
// of the last segment, so a history of any length costs about n log n:
//
// - Functional (Maidstone et al. 2017): for a last-segment mean mu, start
//   s costs best[s] + penalty + sum over [s, T) of (z - mu)^2. Against a
//   later start s' the difference, best[s] - best[s'] + sum over [s, s') of
//   (z - mu)^2, no longer depends on T, so s beats s' only for mu in a fixed
//   interval. Each candidate keeps the intersection of those intervals with
//   every start added after it; once it is empty, a later start is at least
//   as good for every mu from then on, and s goes. In a stretch without a
//   step this leaves a few candidates, where the second rule keeps all.
// - PELT (Killick et al. 2012): a start whose best at t is no better than
//   best[t] is beaten by t itself for every end at least minSegment after
//   t; until then t cannot begin a segment, so s is dropped minSegment
//   later.
class TSegmenter {
 public:
  TSegmenter(const std::vector<double>& z, double penalty, std::size_t minSegment)
      : Penalty_(penalty),
        MinSegment_(minSegment),
        Best_(z.size() + 1, kNone),
        Start_(z.size() + 1, 0),
        Sum_(z.size() + 1, 0),
        Squares_(z.size() + 1, 0),
        Inverse_(z.size() + 1, 0) {
    for (std::size_t i = 0; i < z.size(); ++i) {
      Sum_[i + 1] = Sum_[i] + z[i];
      Squares_[i + 1] = Squares_[i] + z[i] * z[i];
      Inverse_[i + 1] = 1 / double(i + 1);
    }
    Best_[0] = -penalty;
  }

  std::vector<std::size_t> Run() {
    const std::size_t n = Best_.size() - 1;
    if (n < 2 * MinSegment_) return {};
    for (std::size_t t = MinSegment_; t <= n; ++t) Step(t);
    std::vector<std::size_t> starts;
    for (std::size_t t = Start_[n]; t > 0; t = Start_[t]) starts.push_back(t);
    std::reverse(starts.begin(), starts.end());
    return starts;
  }

 private:
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  static constexpr std::size_t kKept = std::numeric_limits<std::size_t>::max();

  // best[s] - Q[s], with Q the prefix sums of z^2: the part of a start's
  // cost that does not depend on the end.
  double Base(std::size_t s) const { return Best_[s] - Squares_[s]; }

  void Step(std::size_t t) {
    const std::size_t newest = t - MinSegment_;
    if (Best_[newest] < kNone) Add(newest);
    std::size_t chosen = 0;
    Value_.resize(At_.size());
    for (std::size_t j = 0; j < At_.size(); ++j) {
      const double rest = Sum_[t] - StartSum_[j];
      Value_[j] = Base_[j] - rest * rest * Inverse_[t - At_[j]];
      if (Value_[j] < Value_[chosen]) chosen = j;
    }
    Best_[t] = Value_[chosen] + Squares_[t] + Penalty_;
    Start_[t] = At_[chosen];
    const double dominated = Value_[chosen] + Penalty_;
    bool dropping = false;
    for (std::size_t j = 0; j < At_.size(); ++j) {
      if (DropAt_[j] == kKept && Value_[j] >= dominated) DropAt_[j] = t + MinSegment_;
      dropping = dropping || DropAt_[j] <= t + 1;
    }
    if (dropping) DropUpTo(t + 1);
  }

  // Narrows every candidate's interval of mu against s, drops those left
  // with none, and adds s.
  void Add(std::size_t s) {
    const double base = Base(s);
    bool dropping = false;
    for (std::size_t j = 0; j < At_.size(); ++j) {
      const double inverse = Inverse_[s - At_[j]];
      const double sum = Sum_[s] - StartSum_[j];
      const double mean = sum * inverse;
      const double room = base - Base_[j] + sum * mean;
      const double radius = room > 0 ? std::sqrt(room * inverse) : 0;
      Low_[j] = std::max(Low_[j], mean - radius);
      High_[j] = std::min(High_[j], mean + radius);
      if (room <= 0 || Low_[j] > High_[j]) {
        DropAt_[j] = 0;
        dropping = true;
      }
    }
    if (dropping) DropUpTo(0);
    At_.push_back(s);
    Base_.push_back(base);
    StartSum_.push_back(Sum_[s]);
    DropAt_.push_back(kKept);
    Low_.push_back(-kNone);
    High_.push_back(kNone);
  }

  void DropUpTo(std::size_t limit) {
    std::size_t kept = 0;
    for (std::size_t j = 0; j < At_.size(); ++j) {
      if (DropAt_[j] <= limit) continue;
      At_[kept] = At_[j];
      Base_[kept] = Base_[j];
      StartSum_[kept] = StartSum_[j];
      DropAt_[kept] = DropAt_[j];
      Low_[kept] = Low_[j];
      High_[kept] = High_[j];
      ++kept;
    }
    for (auto* column : {&Base_, &StartSum_, &Low_, &High_}) column->resize(kept);
    At_.resize(kept);
    DropAt_.resize(kept);
  }

  double Penalty_;
  std::size_t MinSegment_;
  std::vector<double> Best_;
  std::vector<std::size_t> Start_;
  std::vector<double> Sum_;
  std::vector<double> Squares_;
  std::vector<double> Inverse_;  // 1 / length, for each length
  // The candidate starts, column by column.
  std::vector<std::size_t> At_;
  std::vector<double> Base_;
  std::vector<double> StartSum_;
  std::vector<std::size_t> DropAt_;
  std::vector<double> Low_;  // where it may still beat every later start
  std::vector<double> High_;
  std::vector<double> Value_;  // at the current end
};

}  // namespace

std::vector<std::size_t> OptimalStarts(const std::vector<double>& z, double penalty,
                                       std::size_t minSegment) {
  return TSegmenter(z, penalty, std::max<std::size_t>(minSegment, 1)).Run();
}

}  // namespace History
