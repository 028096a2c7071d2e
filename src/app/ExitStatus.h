// The exit statuses of both programs and of every kolmira-bench command
// (the runner, compare, system and history): one meaning per value, so a
// script reads any of them alike. Each command uses the subset that can
// happen to it; a line on standard error comes with every failure.
#pragma once

namespace App {

// Done: the measurement is valid, the files compared, the history shown.
inline constexpr int kExitDone = 0;
// No display, start-up failed, a file or store could not be read or
// written, or the output (a report, the help) could not be written.
inline constexpr int kExitFailed = 1;
// The command line was refused.
inline constexpr int kExitBadCommandLine = 2;
// A run failed, the window was closed or destroyed by another client, or
// the X server was lost.
inline constexpr int kExitRunFailed = 3;
// The runs finished (or the newest stored series is checked) but the
// measurement is not valid.
inline constexpr int kExitNotValid = 4;
// A result is significantly slower in total than its base, by more than
// the threshold: compare's and the history's CI gate.
inline constexpr int kExitSlower = 5;
// Stopped at once by a signal: this plus the signal's number.
inline constexpr int kExitSignalBase = 128;

}  // namespace App
