// The names of the result format, once: every key of a result document
// (what `kolmira-bench --json` writes, compare and the history read), and
// the words it uses as values. SeriesJson.cpp writes and reads a whole
// series with them; a reader that walks a document event by event (for
// speed) matches them by these names too, so a key renamed here is renamed
// everywhere. A phase's key is its name in bench/RunPhases.h.
#pragma once

namespace Model::Key {

// The document.
inline constexpr const char* kId = "id";
inline constexpr const char* kLabel = "label";
inline constexpr const char* kProgram = "program";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kDisplay = "display";
inline constexpr const char* kWarmupRuns = "warmup_runs";
inline constexpr const char* kWarmupAutomatic = "warmup_automatic";
inline constexpr const char* kValid = "valid";                     // also of a run
inline constexpr const char* kInvalidReasons = "invalid_reasons";  // also of a run
inline constexpr const char* kEnvironment = "environment";
inline constexpr const char* kRuns = "runs";  // also of "precision"
inline constexpr const char* kSummary = "summary";
inline constexpr const char* kPrecision = "precision";
inline constexpr const char* kNoise = "noise";
inline constexpr const char* kVerification = "verification";
// Where the runner stored the series: only in what --json prints, not part
// of the result (the history strips it from a file it imports).
inline constexpr const char* kHistory = "history";

// "history".
inline constexpr const char* kStore = "store";
inline constexpr const char* kSeries = "series";

// "verification" (its "depth" is kDepth).
inline constexpr const char* kVerificationMs = "ms";
inline constexpr const char* kPoints = "points";
inline constexpr const char* kAfter = "after";
inline constexpr const char* kDifferingPixels = "differing_pixels";
inline constexpr const char* kPicture = "picture";
inline constexpr const char* kDifference = "difference";

// "environment".
inline constexpr const char* kXServer = "x_server";
inline constexpr const char* kVendor = "vendor";
inline constexpr const char* kRelease = "release";
inline constexpr const char* kScreen = "screen";
inline constexpr const char* kWidth = "width";
inline constexpr const char* kHeight = "height";
inline constexpr const char* kDepth = "depth";
inline constexpr const char* kWindowManager = "window_manager";
inline constexpr const char* kPixelsPerInch = "pixels_per_inch";
inline constexpr const char* kFont = "font";
inline constexpr const char* kFamily = "family";
inline constexpr const char* kFile = "file";
inline constexpr const char* kCpu = "cpu";
inline constexpr const char* kModel = "model";
inline constexpr const char* kCount = "count";
inline constexpr const char* kKernel = "kernel";
inline constexpr const char* kMemory = "memory";
inline constexpr const char* kTotalMib = "total_mib";
inline constexpr const char* kCompositing = "compositing";  // of "screen"
inline constexpr const char* kTimeUtc = "time_utc";

// An element of "runs"; "summary" has the last four too.
inline constexpr const char* kRun = "run";
inline constexpr const char* kScore = "score";
inline constexpr const char* kPreciseScore = "precise_score";  // also of "precision"
inline constexpr const char* kElapsedTicksMs = "elapsed_ticks_ms";
inline constexpr const char* kElapsedUs = "elapsed_us";
inline constexpr const char* kPhasesUs = "phases_us";
// Whose CPU time the run and each phase were: an object of the four keys
// after them, each a number of microseconds or null (not known).
inline constexpr const char* kCpuUs = "cpu_us";
inline constexpr const char* kPhasesCpuUs = "phases_cpu_us";
inline constexpr const char* kClient = "client";
inline constexpr const char* kCpuXServer = "x_server";
inline constexpr const char* kCpuWindowManager = "window_manager";
inline constexpr const char* kLeft = "left";
// Each phase's rates, as x11perf gives them: what it drew or moved per
// second of its wall time. Derived from "phases_us", so written, not read.
inline constexpr const char* kPhasesRates = "phases_rates";
inline constexpr const char* kObjectsPerS = "objects_per_s";
inline constexpr const char* kPixelsPerS = "pixels_per_s";

// The statistics of one figure in "summary".
inline constexpr const char* kMedian = "median";
inline constexpr const char* kMin = "min";
inline constexpr const char* kMax = "max";
inline constexpr const char* kSpread = "spread";
inline constexpr const char* kSpreadPercent = "spread_percent";

// "precision".
inline constexpr const char* kGoalPercent = "goal_percent";
inline constexpr const char* kMaxTimeS = "max_time_s";
inline constexpr const char* kReachedPercent = "reached_percent";
inline constexpr const char* kReached = "reached";
inline constexpr const char* kStoppedOn = "stopped_on";
inline constexpr const char* kSeconds = "seconds";
inline constexpr const char* kMedianElapsedUs = "median_elapsed_us";
inline constexpr const char* kIntervalUs = "interval_us";
inline constexpr const char* kPreciseScoreInterval = "precise_score_interval";
inline constexpr const char* kLow = "low";
inline constexpr const char* kHigh = "high";
// The values of "stopped_on", in the order of Model::TStop.
inline constexpr const char* kStopNames[] = {"runs", "precision", "time", "run_limit"};

// "noise".
inline constexpr const char* kLoadAverageBefore = "load_average_before";
inline constexpr const char* kLoadAverageAfter = "load_average_after";
inline constexpr const char* kOneMinute = "1m";
inline constexpr const char* kFiveMinutes = "5m";
inline constexpr const char* kFifteenMinutes = "15m";
inline constexpr const char* kGovernor = "governor";
inline constexpr const char* kBoost = "boost";
inline constexpr const char* kCpuCount = "cpu_count";
inline constexpr const char* kOtherProcessesCpuPercent = "other_processes_cpu_percent";
inline constexpr const char* kXServerPid = "x_server_pid";
inline constexpr const char* kVariationPercent = "variation_percent";
inline constexpr const char* kTrendPercent = "trend_percent";
inline constexpr const char* kWarning = "warning";

}  // namespace Model::Key
