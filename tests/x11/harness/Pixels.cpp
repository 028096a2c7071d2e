/*
 * Prints colours and boxes for test failure messages and gives PixelGrid its bounds-checked
 * lookup, exact colour count and image dump, all over one row-by-row vector.
 */
#include "Pixels.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace testx {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  // Exactly enough for '#', six hex digits and the terminating NUL.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return out << text;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "(" << box.x << ", " << box.y << ") " << box.width << "x" << box.height;
}

std::size_t PixelGrid::Index(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") outside a " + std::to_string(width_) + "x" +
                            std::to_string(height_) + " grid");
  }
  // In a grid 3 wide, (2, 1) is at 1 * 3 + 2 = 5. Without the check above, x = 3 would silently
  // land in the next row.
  return static_cast<std::size_t>(y) * width_ + x;
}

int PixelGrid::Count(const Rgb& colour) const {
  return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), colour));
}

void PixelGrid::WritePpm(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width_ << " " << height_ << "\n255\n";
  // The components are 8-bit characters to the stream, so they go out as raw bytes, as P6 wants.
  for (const auto& p : pixels_) out << p.r << p.g << p.b;
}

}  // namespace testx
