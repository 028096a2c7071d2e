// Reads the score the program shows in Label1 back from the screen's pixels:
// the digits are rendered here with Xft in the font the program asks for,
// and matched against what the program drew.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "harness/XClient.h"

struct _XftFont;  // NOLINT(bugprone-reserved-identifier): Xft's own name

namespace kolmira_x11_test {

class DigitReader {
 public:
  // Opens the font on the test's connection. It is the program's server, so
  // fontconfig and Xft's settings (antialiasing, hinting) are the program's
  // too and a glyph comes out pixel for pixel as the program draws it.
  // Labels read are `labelWidth` x `labelHeight`. Throws
  // std::runtime_error if no font matches.
  DigitReader(const testx::XClient& client, int pixelSize, int labelWidth, int labelHeight);
  ~DigitReader();
  DigitReader(const DigitReader&) = delete;
  DigitReader& operator=(const DigitReader&) = delete;

  // The digits drawn white on black and centred in `label`, the label's own
  // pixels; nothing unless rendering that string centred gives exactly
  // these pixels (an empty label reads as nothing too).
  std::optional<std::string> Read(const testx::PixelGrid& label) const;

  // What the label shows for `text`: white on black, the pen at
  // (width - advance) / 2 as the program centres it, the baseline at the
  // font's ascent.
  testx::PixelGrid Render(const std::string& text) const;

 private:
  struct Glyph {
    int advance = 0;
    int inkLeft = 0;        // the first inked column, from the pen
    testx::PixelGrid cell;  // the glyph alone, the pen at x = kPad
  };
  static constexpr int kPad = 32;

  int Advance(const std::string& text) const;
  testx::PixelGrid RenderAt(const std::string& text, int width, int penX) const;
  int Mismatch(const testx::PixelGrid& label, int pen, const Glyph& glyph) const;
  std::optional<std::string> ReadFrom(const testx::PixelGrid& label, int pen) const;

  const testx::XClient& client_;
  const int width_;
  const int height_;
  _XftFont* font_ = nullptr;
  std::array<Glyph, 10> digits_{};
};

}  // namespace kolmira_x11_test
