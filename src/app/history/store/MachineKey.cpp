/*
 * Reads a result's environment into lists of named values, and hashes the machine's and the
 * setup's lists into keys. The path is EnvironmentOf, then MachineFields or SetupFields, then
 * KeyOf; the versions are listed but not hashed. The overloads that take a whole result give no
 * key where EnvironmentOf finds no environment. Adding, removing or reordering fields in the two
 * hashed lists changes the keys, which then no longer match those made before.
 */
#include "app/history/store/MachineKey.h"

#include <cmath>

#include "app/history/store/Identity.h"
#include "app/result/Keys.h"
#include "app/result/SeriesJson.h"

namespace History {

namespace {

template <typename T>
nlohmann::json OrNull(const std::optional<T>& value) {
  // A missing value stays in the list as null, so the values after it keep their places.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Whole GiB: MemTotal moves by a few MiB between kernels (what the kernel
// reserves for itself), which is no other machine.
nlohmann::json MemoryGib(const std::optional<std::int64_t>& mib) {
  if (!mib) return nullptr;
  // 15900 MiB is 15.53 GiB and 16000 MiB is 15.63, so both give 16; a size close to a half can
  // still round either way.
  return std::llround(static_cast<double>(*mib) / 1024.0);
}

// The values as one JSON array: its text tells "a b" + "c" from "a" + "b c",
// which a plain concatenation would not.
std::string KeyOf(const std::vector<TField>& fields) {
  nlohmann::json values = nlohmann::json::array();
  // Only the values are hashed: renaming a field leaves the key as it was.
  for (const auto& [name, value] : fields) values.push_back(value);
  // The replace handler keeps dump from throwing on a string that is not valid UTF-8. Eight digits
  // are the low 32 bits of the hash.
  return Hex(Fnv1a64(values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), 8);
}

}  // namespace

std::vector<TField> MachineFields(const Model::TEnvironment& e) {
  return {{"CPU", OrNull(e.CpuModel)},
          {"CPU count", OrNull(e.CpuCount)},
          {"memory (GiB)", MemoryGib(e.MemoryMib)}};
}

std::vector<TField> SetupFields(const Model::TEnvironment& e) {
  return {{"X server", OrNull(e.ServerVendor)},
          {"screen width", OrNull(e.ScreenWidth)},
          {"screen height", OrNull(e.ScreenHeight)},
          {"depth", OrNull(e.Depth)},
          {"window manager", OrNull(e.WindowManager)},
          {"compositing", OrNull(e.Compositing)},
          {"font", OrNull(e.FontFamily)},
          {"font file", OrNull(e.FontFile)},
          {"ppi", OrNull(e.PixelsPerInch)}};
}

std::string ServerReleaseText(std::int64_t release) {
  const std::int64_t major = release / 10000000;
  const std::int64_t minor = release / 100000 % 100;
  const std::int64_t patch = release / 1000 % 100;
  const std::int64_t snapshot = release % 1000;
  if (major == 1 && minor > 20)
    return std::to_string(minor) + "." + std::to_string(patch) + "." + std::to_string(snapshot);
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  return snapshot == 0 ? text : text + "." + std::to_string(snapshot);
}

std::vector<TField> VersionFields(const Model::TEnvironment& e,
                                  const std::optional<std::string>& programVersion) {
  const nlohmann::json release =
      e.ServerRelease ? nlohmann::json(ServerReleaseText(*e.ServerRelease)) : nlohmann::json();
  return {{"X server release", release},
          {"kernel", OrNull(e.Kernel)},
          {"version", OrNull(programVersion)}};
}

std::string MachineKey(const Model::TEnvironment& environment) {
  return KeyOf(MachineFields(environment));
}

std::string SetupKey(const Model::TEnvironment& environment) {
  return KeyOf(SetupFields(environment));
}

std::optional<Model::TEnvironment> EnvironmentOf(const nlohmann::json& result) {
  if (!result.is_object()) return std::nullopt;
  const auto it = result.find(Model::Key::kEnvironment);
  // The iterator must be compared with end() before it is read; an environment that is not an
  // object counts as none.
  if (it == result.end() || !it->is_object()) return std::nullopt;
  try {
    return it->get<Model::TEnvironment>();
  } catch (const std::exception&) {
    return std::nullopt;  // an environment of the wrong kinds names no machine
  }
}

std::optional<std::string> MachineKey(const nlohmann::json& result) {
  const auto environment = EnvironmentOf(result);
  return environment ? std::optional(MachineKey(*environment)) : std::nullopt;
}

std::optional<std::string> SetupKey(const nlohmann::json& result) {
  const auto environment = EnvironmentOf(result);
  return environment ? std::optional(SetupKey(*environment)) : std::nullopt;
}

std::vector<TField> VersionFields(const nlohmann::json& result) {
  // The program's version stands in the result itself, not in its environment, so it is read even
  // when there is no environment. One that is not a string is left out.
  std::optional<std::string> version;
  if (result.is_object()) {
    const auto it = result.find(Model::Key::kVersion);
    if (it != result.end() && it->is_string()) version = it->get<std::string>();
  }
  return VersionFields(EnvironmentOf(result).value_or(Model::TEnvironment{}), version);
}

}  // namespace History
