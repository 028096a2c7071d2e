// Pictures as PNG files in memory, 8-bit RGB, through libpng's simplified
// API (no setjmp in our frames): the verification's references, compiled
// in, and the pictures it saves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/Types.h"

namespace Runner {

// The PNG of `picture` (its Area and 0x00BBGGRR Pixels).
std::string EncodePng(const sys::ClientPixels& picture);
// The picture a PNG holds, in 8 bits a channel; none when it is no PNG.
std::optional<sys::ClientPixels> DecodePng(std::string_view png);

}  // namespace Runner
