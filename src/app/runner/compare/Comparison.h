// One result against the base, measure by measure: the medians, their
// ratio with its bootstrap interval, the Mann-Whitney U test and a verdict.
#pragma once

#include <string>
#include <vector>

#include "app/runner/compare/ResultFile.h"
#include "app/runner/compare/Statistics.h"

namespace Runner::Compare {

struct TSettings {
  double Alpha = 0.05;          // significance level of the test
  double ThresholdPercent = 5;  // slower than this (and significant) fails the gate
  TBootstrap Bootstrap;
};

enum class TVerdict { Faster, Slower, NoSignificantDifference };

struct TMeasureComparison {
  std::string Name;
  double BaseMedianMs = 0;
  double NewMedianMs = 0;
  double Ratio = 1;  // NewMedianMs / BaseMedianMs
  TInterval RatioInterval;
  TMannWhitney Test;  // of the new runs against the base runs
  TVerdict Verdict = TVerdict::NoSignificantDifference;

  double ChangePercent() const { return (Ratio - 1) * 100; }
};

struct TComparison {
  std::size_t New = 0;                       // index of the result compared to the first
  std::vector<TMeasureComparison> Measures;  // in the results' order, "total" last
  double SmallestPValue = 0;                 // what these run counts allow at best
  bool SlowerBeyondThreshold = false;  // the total, significantly and by more than the threshold
};

// Both results come from ParseResult, so they have the same measures.
TComparison CompareResults(const TResult& base, const TResult& next, const TSettings& settings);

// Every result after the first compared to the first.
struct TCompareReport {
  std::vector<TResult> Results;
  std::vector<TComparison> Comparisons;  // Comparisons[i].New == i + 1
  TSettings Settings;

  bool SlowerBeyondThreshold() const;
};
TCompareReport CompareAll(std::vector<TResult> results, const TSettings& settings);

// How tables and the picture name result i: "A", "B", ... "Z", then "#27".
std::string ResultLabel(std::size_t index);

// "faster", "slower", "no significant difference".
const char* VerdictText(TVerdict verdict);

}  // namespace Runner::Compare
