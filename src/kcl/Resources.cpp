/*
 * Compares names exactly, in table order; the first match wins over later duplicates.
 */
#include "kcl/Resources.h"

namespace kcl {

const TResource* FindResource(TResourceTable table, std::string_view name) {
  for (const TResource* resource : table) {
    if (resource->Name == name) return resource;
  }
  return nullptr;
}

}  // namespace kcl
