// The keys of a result document that compare reads, spelled once: the
// reader's table of what it keeps, the checks' messages and the
// environment's labels all take them from here. The phases' keys are
// their names in bench/RunPhases.h.
#pragma once

namespace Runner::Compare::Key {

// The document.
inline constexpr const char* kProgram = "program";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kValid = "valid";
inline constexpr const char* kInvalidReasons = "invalid_reasons";
inline constexpr const char* kEnvironment = "environment";
inline constexpr const char* kRuns = "runs";

// One element of "runs" ("valid" as for the document).
inline constexpr const char* kElapsedUs = "elapsed_us";
inline constexpr const char* kPhasesUs = "phases_us";
inline constexpr const char* kScore = "score";

// The "environment" object.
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

}  // namespace Runner::Compare::Key
