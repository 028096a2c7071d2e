// The names of the result format, once: every key of a result document
// (what `kolmira-bench --json` writes, compare and the history read), and
// the words it uses as values. SeriesJson.cpp writes and reads a whole
// series with them; a reader that walks a document event by event (for
// speed) matches them by these names too, so a key renamed here is renamed
// everywhere. A phase's key is its name in bench/RunPhases.h.
#pragma once

namespace Model::Key {

// The document.
inline constexpr const char* Program = "program";
inline constexpr const char* Version = "version";
inline constexpr const char* Display = "display";
inline constexpr const char* WarmupRuns = "warmup_runs";
inline constexpr const char* WarmupAutomatic = "warmup_automatic";
inline constexpr const char* Valid = "valid";                     // also of a run
inline constexpr const char* InvalidReasons = "invalid_reasons";  // also of a run
inline constexpr const char* Environment = "environment";
inline constexpr const char* Runs = "runs";  // also of "precision"
inline constexpr const char* Summary = "summary";
inline constexpr const char* Precision = "precision";
inline constexpr const char* Noise = "noise";

// "environment".
inline constexpr const char* XServer = "x_server";
inline constexpr const char* Vendor = "vendor";
inline constexpr const char* Release = "release";
inline constexpr const char* Screen = "screen";
inline constexpr const char* Width = "width";
inline constexpr const char* Height = "height";
inline constexpr const char* Depth = "depth";
inline constexpr const char* WindowManager = "window_manager";
inline constexpr const char* PixelsPerInch = "pixels_per_inch";
inline constexpr const char* Font = "font";
inline constexpr const char* Family = "family";
inline constexpr const char* File = "file";
inline constexpr const char* Cpu = "cpu";
inline constexpr const char* CpuModel = "model";
inline constexpr const char* Count = "count";
inline constexpr const char* Kernel = "kernel";
inline constexpr const char* TimeUtc = "time_utc";

// An element of "runs"; "summary" has the last four too.
inline constexpr const char* Run = "run";
inline constexpr const char* Score = "score";
inline constexpr const char* PreciseScore = "precise_score";  // also of "precision"
inline constexpr const char* ElapsedTicksMs = "elapsed_ticks_ms";
inline constexpr const char* ElapsedUs = "elapsed_us";
inline constexpr const char* PhasesUs = "phases_us";

// The statistics of one figure in "summary".
inline constexpr const char* Median = "median";
inline constexpr const char* Min = "min";
inline constexpr const char* Max = "max";
inline constexpr const char* Spread = "spread";
inline constexpr const char* SpreadPercent = "spread_percent";

// "precision".
inline constexpr const char* GoalPercent = "goal_percent";
inline constexpr const char* MaxTimeS = "max_time_s";
inline constexpr const char* ReachedPercent = "reached_percent";
inline constexpr const char* Reached = "reached";
inline constexpr const char* StoppedOn = "stopped_on";
inline constexpr const char* Seconds = "seconds";
inline constexpr const char* MedianElapsedUs = "median_elapsed_us";
inline constexpr const char* IntervalUs = "interval_us";
inline constexpr const char* PreciseScoreInterval = "precise_score_interval";
inline constexpr const char* Low = "low";
inline constexpr const char* High = "high";
// The values of "stopped_on", in the order of Model::TStop.
inline constexpr const char* StopNames[] = {"runs", "precision", "time", "run_limit"};

// "noise".
inline constexpr const char* LoadAverageBefore = "load_average_before";
inline constexpr const char* LoadAverageAfter = "load_average_after";
inline constexpr const char* OneMinute = "1m";
inline constexpr const char* FiveMinutes = "5m";
inline constexpr const char* FifteenMinutes = "15m";
inline constexpr const char* Governor = "governor";
inline constexpr const char* Boost = "boost";
inline constexpr const char* CpuCount = "cpu_count";
inline constexpr const char* OtherProcessesCpuPercent = "other_processes_cpu_percent";
inline constexpr const char* XServerPid = "x_server_pid";
inline constexpr const char* VariationPercent = "variation_percent";
inline constexpr const char* TrendPercent = "trend_percent";
inline constexpr const char* Warning = "warning";

}  // namespace Model::Key
