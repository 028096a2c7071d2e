// The verification run's check: the pictures the window held at four
// points of the workload, against the references compiled into the
// program (res/verify/*.png, made on Xvfb at depth 24 by
// scripts/make-references.sh).
//
// A reference is compared in the visual the picture was read in: each of
// its colours is put through that visual's channels as the backend puts a
// colour (sys::ClientPixels), so at depth 16 a reference taken at depth 24
// becomes what the server can hold. Software renderers (Xvfb, Xorg without
// acceleration) must match exactly, so any differing pixel counts.
//
// The labels' text is no part of the drawing and depends on the fonts
// installed: where a reference shows the window's black background (no
// shape has covered it yet, or a black one has), the picture may show
// instead what the window showed before the drawing began.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/result/Series.h"
#include "system/Types.h"

namespace Runner {

struct TCheckPoint {
  const char* After;      // as the report and the reason name it
  const char* Reference;  // the compiled-in resource
  const char* File;       // the saved pictures' names: kolmira-verify-FILE.png
};

// In the order the run reaches them: the end of the ellipses, the end of
// the rectangles, after the first (white) line fan and after the second.
inline constexpr std::array<TCheckPoint, 4> kCheckPoints{{
    {"the ellipses", "VERIFY_ELLIPSES", "ellipses"},
    {"the rectangles", "VERIFY_RECTANGLES", "rectangles"},
    {"the first line fan", "VERIFY_FAN1", "fan1"},
    {"the second line fan", "VERIFY_FAN2", "fan2"},
}};

// `colour` as a visual with these channel widths shows it, expanded to 8
// bits a channel again.
sys::Color Quantised(sys::Color colour, int redBits, int greenBits, int blueBits);

struct TDifference {
  std::int64_t Pixels = 0;
  // The picture's size; white where a pixel differs, black where it
  // matches.
  sys::ClientPixels Image;
};

// `picture` against `reference` (8 bits a channel) in the picture's
// visual, `before` the window before the drawing (in the picture's visual,
// as read). Pictures of different sizes differ in every pixel of the
// larger; a `before` of another size is not used.
TDifference CompareToReference(const sys::ClientPixels& picture, const sys::ClientPixels& reference,
                               const sys::ClientPixels& before);

// The reference of a point; throws when it is not compiled in or no PNG.
sys::ClientPixels Reference(const TCheckPoint& point);

struct TVerifyFiles {
  std::string Directory = ".";  // where pictures are saved
  bool SaveAll = false;         // every picture, not only those that differ
};

// Compares the run's pictures (the window before the drawing, then one per
// kCheckPoints entry) with the references; saves what differs (or all) as PNG files. Throws
// App::TFileError when a picture cannot be saved.
std::vector<Model::TVerificationPoint> Verify(const std::vector<sys::ClientPixels>& pictures,
                                              const TVerifyFiles& files);

}  // namespace Runner
