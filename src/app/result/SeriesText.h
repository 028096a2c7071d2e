// A series as the runner prints it for people: the header with the
// environment, one line per run, a summary, the precision and noise
// sections, and the score lines; and the machine's checks of
// `kolmira-bench system`.
#pragma once

#include <ostream>
#include <string>

#include "app/result/Series.h"

namespace Model {

// Ends with one line "Kolmira score: N", the median score; before it the
// text says when the series is not valid, and gives the precise score.
void PrintText(std::ostream& out, const TSeries& series);
// The same with `note`, a whole line of the program's (where the series was
// stored), after the report's sections and before its closing lines.
void PrintText(std::ostream& out, const TSeries& series, const std::string& note);

// Where the time went, medians of the runs: per phase and for the whole run
// the wall time, this program's, the X server's and the window manager's
// CPU time and what is left ("?": not known), and each phase's objects and
// pixels per second. Every line starts with `lead`.
void PrintSplit(std::ostream& out, const TSeries& series, const std::string& lead = "");

void PrintPrecision(std::ostream& out, const TPrecision& precision);
void PrintNoise(std::ostream& out, const TNoise& noise);
// The verification run: its time and, per point, whether it matched and
// the files saved of a picture that did not.
void PrintVerification(std::ostream& out, const TVerification& verification);
// "Precise score: N (95 % interval A .. B)", `score` the median precise
// score, the interval that of the median time in score points.
void PrintPreciseScore(std::ostream& out, const TPrecision& precision, double score);

// The lines `kolmira-bench system` prints: load, governor, boost and the
// other processes' share over `seconds`.
void PrintSystemChecks(std::ostream& out, const TNoise& noise, double seconds);

}  // namespace Model
