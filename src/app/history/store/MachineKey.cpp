#include "app/history/store/MachineKey.h"

#include "app/history/store/Identity.h"
#include "app/result/Keys.h"
#include "app/result/SeriesJson.h"

namespace History {

namespace {

template <typename T>
nlohmann::json OrNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

std::vector<std::pair<std::string, nlohmann::json>> MachineFields(const Model::TEnvironment& e) {
  return {{"CPU", OrNull(e.CpuModel)},
          {"CPU count", OrNull(e.CpuCount)},
          {"X server", OrNull(e.ServerVendor)},
          {"X server release", OrNull(e.ServerRelease)},
          {"screen width", OrNull(e.ScreenWidth)},
          {"screen height", OrNull(e.ScreenHeight)},
          {"depth", OrNull(e.Depth)},
          {"window manager", OrNull(e.WindowManager)},
          {"font", OrNull(e.FontFamily)},
          {"font file", OrNull(e.FontFile)},
          {"ppi", OrNull(e.PixelsPerInch)}};
}

std::string MachineKey(const Model::TEnvironment& environment) {
  // The values as one JSON array: its text tells "a b" + "c" from "a" +
  // "b c", which a plain concatenation would not.
  nlohmann::json values = nlohmann::json::array();
  for (auto& [name, value] : MachineFields(environment)) values.push_back(value);
  return Hex(Fnv1a64(values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), 8);
}

std::optional<std::string> MachineKey(const nlohmann::json& result) {
  if (!result.is_object()) return std::nullopt;
  const auto it = result.find(Model::Key::kEnvironment);
  if (it == result.end() || !it->is_object()) return std::nullopt;
  try {
    return MachineKey(it->get<Model::TEnvironment>());
  } catch (const std::exception&) {
    return std::nullopt;  // an environment of the wrong kinds names no machine
  }
}

}  // namespace History
