// Pixels read back from the X server, as plain RGB.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace testx {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;

  static constexpr Rgb Hex(std::uint32_t rrggbb) {
    return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
            static_cast<std::uint8_t>(rrggbb)};
  }
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Prints as #rrggbb so a failed comparison says which colours differed.
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// A rectangle on the root window or in a window, in pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);

// A block of pixels, row by row; (0, 0) is the block's top-left corner.
class PixelGrid {
 public:
  PixelGrid() = default;
  PixelGrid(int width, int height) : width_(width), height_(height), pixels_(Size()) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Rgb& At(int x, int y) const { return pixels_.at(Index(x, y)); }
  Rgb& At(int x, int y) { return pixels_.at(Index(x, y)); }

  int Count(const Rgb& colour) const;
  template <typename Predicate>
  int CountIf(Predicate&& predicate) const {
    int n = 0;
    for (const auto& p : pixels_) n += predicate(p) ? 1 : 0;
    return n;
  }
  bool All(const Rgb& colour) const { return Count(colour) == width_ * height_; }

  // Writes a binary PPM, for looking at a failure.
  void WritePpm(const std::string& path) const;

 private:
  std::size_t Size() const { return static_cast<std::size_t>(width_) * height_; }
  std::size_t Index(int x, int y) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

}  // namespace testx
