// Resources compiled into the program (the window's design data, the icon),
// found by name the way the program's code names them.
#pragma once

#include <span>
#include <string_view>

namespace kcl {

struct TResource {
  std::string_view Name;
  std::string_view Data;
};

using TResourceTable = std::span<const TResource* const>;

// The resource called `name`, or nullptr.
const TResource* FindResource(TResourceTable table, std::string_view name);

}  // namespace kcl
