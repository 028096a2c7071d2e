/*
 * Reduces a result's environment to a fixed list of machine fields, and those to one short key.
 * Fields gives names and JSON paths, MachineFields reads the values in that order, and MachineKey
 * hashes the values alone, so results with equal values get equal keys.
 */
#include "app/history/MachineKey.h"

#include "app/history/Identity.h"

namespace History {

namespace {

struct TField {
  const char* Name;
  nlohmann::json::json_pointer Path;
};

const std::vector<TField>& Fields() {
  using Pointer = nlohmann::json::json_pointer;
  // The order and number of entries shape the hashed text: adding, removing or moving one changes
  // the keys computed from then on, while renaming one does not.
  static const std::vector<TField> fields{
      {"cpu model", Pointer("/cpu/model")},
      {"cpu count", Pointer("/cpu/count")},
      {"x server", Pointer("/x_server/vendor")},
      {"x server release", Pointer("/x_server/release")},
      {"screen width", Pointer("/screen/width")},
      {"screen height", Pointer("/screen/height")},
      {"depth", Pointer("/screen/depth")},
      {"window manager", Pointer("/window_manager")},
      {"font", Pointer("/font/family")},
      {"font file", Pointer("/font/file")},
      {"ppi", Pointer("/pixels_per_inch")},
  };
  return fields;
}

}  // namespace

std::vector<std::pair<std::string, nlohmann::json>> MachineFields(
    const nlohmann::json& environment) {
  std::vector<std::pair<std::string, nlohmann::json>> values;
  for (const TField& field : Fields()) {
    nlohmann::json value;
    // A field that is absent stays null but keeps its place, so the later values do not shift.
    if (environment.is_object() && environment.contains(field.Path))
      value = environment.at(field.Path);
    values.emplace_back(field.Name, std::move(value));
  }
  return values;
}

std::optional<std::string> MachineKey(const nlohmann::json& result) {
  if (!result.is_object() || !result.contains("environment") ||
      !result.at("environment").is_object()) {
    return std::nullopt;
  }
  // The values as one JSON array: its text tells "a b" + "c" from "a" +
  // "b c", which a plain concatenation would not.
  nlohmann::json values = nlohmann::json::array();
  for (auto& [name, value] : MachineFields(result.at("environment"))) values.push_back(value);
  // With `replace`, a string that is not valid UTF-8 still gives a key; the default handler would
  // throw.
  return Hex(Fnv1a64(values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), 8);
}

}  // namespace History
