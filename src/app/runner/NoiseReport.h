// The report's sections on how far to trust a series: the precision its
// median reached and why it stopped, and how noisy the machine was; as text
// and as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "app/runner/Noise.h"
#include "app/runner/Precision.h"

namespace Runner {

void PrintPrecision(std::ostream& out, const TPrecision& precision);
void PrintNoise(std::ostream& out, const TNoise& noise);
// "Precise score: N (95 % interval A .. B)", `score` the median precise
// score, the interval that of the median time in score points.
void PrintPreciseScore(std::ostream& out, const TPrecision& precision, double score);

nlohmann::json PrecisionJson(const TPrecision& precision, double score);
nlohmann::json NoiseJson(const TNoise& noise);

// The lines `kolmira-bench system` prints: load, governor, boost and the
// other processes' share over `seconds`.
void PrintSystemChecks(std::ostream& out, const TNoise& noise, double seconds);

}  // namespace Runner
