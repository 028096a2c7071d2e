// xpm-to-png XPM PNG: writes the XPM image as an 8-bit RGBA PNG, for the
// icon that desktops read from share/icons. Built and run at build time.
//
// libXpm reads the XPM; the PNG is written here, with the image data in
// stored (uncompressed) deflate blocks, so no image library is needed. A
// colour must be "None" (transparent) or a #RGB, #RRGGBB or #RRRRGGGGBBBB
// value: colour names would need an X server's colour database.
#include <X11/xpm.h>
#include <strings.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void PutBig32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBig32(png, Crc32(body.data(), body.size()));
}

// A zlib stream of stored deflate blocks (RFC 1950, 1951 section 3.2.4).
Bytes StoredZlib(const Bytes& raw) {
  Bytes out{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<long>(at),
               raw.begin() + static_cast<long>(at + length));
    at += length;
  } while (at < raw.size());
  PutBig32(out, Adler32(raw));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RGBA of one XPM colour entry.
std::array<std::uint8_t, 4> ParseColour(const XpmColor& colour) {
  const char* key = colour.c_color != nullptr ? colour.c_color : colour.g_color;
  if (key == nullptr || strcasecmp(key, "None") == 0) return {0, 0, 0, 0};
  const std::size_t digits = std::strlen(key) - 1;
  if (key[0] != '#' || (digits != 3 && digits != 6 && digits != 12)) {
    throw std::runtime_error(std::string("unsupported colour \"") + key +
                             "\" (use None or #RRGGBB)");
  }
  const std::size_t per = digits / 3;
  std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    unsigned value = 0;
    for (std::size_t i = 0; i < per; ++i) {
      const int digit = HexDigit(key[1 + channel * per + i]);
      if (digit < 0) throw std::runtime_error(std::string("bad colour \"") + key + "\"");
      value = value << 4 | static_cast<unsigned>(digit);
    }
    // Scale 1, 2 or 4 hex digits to 8 bits.
    rgba[channel] = static_cast<std::uint8_t>(per == 1 ? value * 17 : value >> (4 * per - 8));
  }
  return rgba;
}

Bytes EncodePng(const XpmImage& image) {
  std::vector<std::array<std::uint8_t, 4>> palette;
  for (unsigned i = 0; i < image.ncolors; ++i) palette.push_back(ParseColour(image.colorTable[i]));
  Bytes raw;  // each row: filter type 0, then RGBA pixels
  for (unsigned y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (unsigned x = 0; x < image.width; ++x) {
      const unsigned index = image.data[y * image.width + x];
      if (index >= palette.size()) throw std::runtime_error("pixel with no colour");
      raw.insert(raw.end(), palette[index].begin(), palette[index].end());
    }
  }
  Bytes header;
  PutBig32(header, image.width);
  PutBig32(header, image.height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xpm-to-png XPM PNG\n");
    return 2;
  }
  XpmImage image{};
  const int status = XpmReadFileToXpmImage(argv[1], &image, nullptr);
  if (status != XpmSuccess) {
    std::fprintf(stderr, "xpm-to-png: %s: %s\n", argv[1], XpmGetErrorString(status));
    return 1;
  }
  try {
    const Bytes png = EncodePng(image);
    XpmFreeXpmImage(&image);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xpm-to-png: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
