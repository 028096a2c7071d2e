/*
 * Converts pictures to PNG bytes and back by way of a packed buffer of three bytes a pixel, the
 * layout asked of libpng in both directions. Encoding throws with libpng's message on failure,
 * while decoding returns nothing. Both must agree that red is the lowest byte of a colour, or a
 * picture would come back with its channels swapped.
 */
#include "app/runner/Png.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Runner {

namespace {

png_image RgbImage(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

std::string EncodePng(const sys::ClientPixels& picture) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.Pixels.size() * 3);
  for (const sys::Color colour : picture.Pixels) {
    // The colour 0x00302010 becomes the bytes 0x10, 0x20, 0x30.
    rgb.push_back(static_cast<std::uint8_t>(colour & 0xFF));
    rgb.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
    rgb.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
  }
  png_image image = RgbImage(picture.Area.Width, picture.Area.Height);
  png_alloc_size_t size = 0;
  // With no buffer given, this call only works out the size needed; the second one writes. A row
  // stride of 0 means tightly packed rows.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot make a PNG: ") + image.message);
  }
  std::string png(size, '\0');
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot make a PNG: ") + image.message);
  }
  png.resize(size);
  return png;
}

std::optional<sys::ClientPixels> DecodePng(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return std::nullopt;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  sys::ClientPixels picture;
  picture.Area = {static_cast<int>(image.width), static_cast<int>(image.height)};
  picture.Pixels.reserve(rgb.size() / 3);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    picture.Pixels.push_back(rgb[i] | (rgb[i + 1] << 8) |
                             (static_cast<sys::Color>(rgb[i + 2]) << 16));
  }
  return picture;
}

}  // namespace Runner
