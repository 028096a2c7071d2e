/*
 * Checks the pictures of a verification run pixel by pixel against the embedded reference images.
 * Verify pairs each check point with its picture, has Reference decode the expected image and
 * CompareToReference count the differing pixels and draw them as a black and white map. Both
 * images are written as PNG files when something differs or when all are asked for. Every
 * reference pixel passes through the picture's channel widths first, so a shallower visual is not
 * counted as a difference.
 */
#include "app/runner/Verification.h"

#include <algorithm>
#include <stdexcept>

#include "app/io/OutputFile.h"
#include "app/runner/Png.h"
#include "kcl/Resources.h"
#include "ui/ProgramResources.h"

namespace Runner {

namespace {

// As the X11 backend maps a colour to a pixel, and a pixel back.
sys::Color Channel(sys::Color value, int bits) {
  // Rounds to the nearest of the channel's levels, then back to 0..255. With 5 bits, 200 becomes
  // level (200 * 31 + 127) / 255 = 24, which expands to (24 * 255 + 15) / 31 = 197; with 8 bits a
  // value comes back unchanged. bits must be at least 1, or the divisions are by zero.
  const sys::Color top = (1u << bits) - 1;
  const sys::Color level = (value * top + 127) / 255;
  return (level * 255 + top / 2) / top;
}

constexpr sys::Color kDiffers = 0xFFFFFF;
constexpr sys::Color kMatches = 0x000000;
constexpr sys::Color kBackground = 0x000000;  // the form's colour

}  // namespace

sys::Color Quantised(sys::Color colour, int redBits, int greenBits, int blueBits) {
  // Red sits in the low byte, green in the next and blue above it.
  return Channel(colour & 0xFF, redBits) | (Channel((colour >> 8) & 0xFF, greenBits) << 8) |
         (Channel((colour >> 16) & 0xFF, blueBits) << 16);
}

TDifference CompareToReference(const sys::ClientPixels& picture, const sys::ClientPixels& reference,
                               const sys::ClientPixels& before) {
  TDifference difference;
  difference.Image.Area = picture.Area;
  if (picture.Area != reference.Area) {
    // Counts the larger area, so 100x100 against 100x120 gives 12000 although the map holds just
    // the picture's own pixels. Returning here also keeps the loop below from indexing a reference
    // of another size.
    difference.Pixels =
        std::max(static_cast<std::int64_t>(picture.Area.Width) * picture.Area.Height,
                 static_cast<std::int64_t>(reference.Area.Width) * reference.Area.Height);
    difference.Image.Pixels.assign(picture.Pixels.size(), kDiffers);
    return difference;
  }
  // Guards the index into before.Pixels further down.
  const bool hasBefore = before.Area == picture.Area;
  sys::Color lastReference = kBackground;
  // Starts the cached pair in agreement, so a reference that begins with the background needs no
  // special first step.
  sys::Color wanted = Quantised(kBackground, picture.RedBits, picture.GreenBits, picture.BlueBits);
  difference.Image.Pixels.reserve(picture.Pixels.size());
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    // The references have few colours: each is quantised once per run of it.
    if (reference.Pixels[i] != lastReference) {
      lastReference = reference.Pixels[i];
      wanted = Quantised(lastReference, picture.RedBits, picture.GreenBits, picture.BlueBits);
    }
    // Both pictures are raw readings in the same visual, so they are compared without quantising.
    // Where the reference is not black, leftover earlier content still counts as a difference.
    const bool showsBefore =
        hasBefore && reference.Pixels[i] == kBackground && picture.Pixels[i] == before.Pixels[i];
    const bool differs = picture.Pixels[i] != wanted && !showsBefore;
    difference.Pixels += differs ? 1 : 0;
    difference.Image.Pixels.push_back(differs ? kDiffers : kMatches);
  }
  return difference;
}

sys::ClientPixels Reference(const TCheckPoint& point) {
  const kcl::TResource* resource = kcl::FindResource(EmbeddedResources(), point.Reference);
  if (resource == nullptr) {
    throw std::logic_error(std::string("the reference ") + point.Reference + " is not compiled in");
  }
  std::optional<sys::ClientPixels> reference = DecodePng(resource->Data);
  if (!reference)
    throw std::logic_error(std::string("the reference ") + point.Reference + " is no PNG");
  return std::move(*reference);
}

std::vector<Model::TVerificationPoint> Verify(const std::vector<sys::ClientPixels>& pictures,
                                              const TVerifyFiles& files) {
  // pictures[0] is the window before the drawing, hence one more picture than check points and the
  // i + 1 below.
  if (pictures.size() != kCheckPoints.size() + 1) {
    throw std::logic_error("the verification run did not reach every point");
  }
  std::vector<Model::TVerificationPoint> points;
  for (std::size_t i = 0; i < kCheckPoints.size(); ++i) {
    const TCheckPoint& check = kCheckPoints[i];
    const sys::ClientPixels& picture = pictures[i + 1];
    const TDifference difference = CompareToReference(picture, Reference(check), pictures[0]);
    Model::TVerificationPoint point{check.After, difference.Pixels, {}, {}};
    // An empty picture has nothing to encode: its point keeps empty file names but still reports
    // its count.
    if ((difference.Pixels != 0 || files.SaveAll) && !picture.Pixels.empty()) {
      const std::string stem = files.Directory + "/kolmira-verify-" + check.File;
      point.Picture = stem + ".png";
      point.Difference = stem + "-differences.png";
      App::WriteOutputFile(point.Picture, EncodePng(picture));
      App::WriteOutputFile(point.Difference, EncodePng(difference.Image));
    }
    points.push_back(std::move(point));
  }
  return points;
}

}  // namespace Runner
