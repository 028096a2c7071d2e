// The machine key: each field that changes the score changes it; the
// kernel, the time, the display and the label do not.
#include <gtest/gtest.h>

#include "HistoryFixture.h"
#include "app/history/store/MachineKey.h"

namespace {

using nlohmann::json;

TEST(MachineKey, ChangesWithEachFieldThatChangesTheScoreAndNoOther) {
  const json base = HistoryTest::FullResult();
  const std::string key = History::MachineKey(base).value();
  struct Case {
    const char* Pointer;
    json Value;
    bool Changes;
  };
  for (const auto& [pointer, value, changes] : std::vector<Case>{
           {"/environment/cpu/model", "Intel Xeon", true},
           {"/environment/cpu/count", 8, true},
           {"/environment/x_server/vendor", "Xwayland", true},
           {"/environment/x_server/release", 12101008, true},
           {"/environment/screen/width", 1920, true},
           {"/environment/screen/height", 1080, true},
           {"/environment/screen/depth", 16, true},
           {"/environment/window_manager", nullptr, true},
           {"/environment/font/family", "DejaVu Sans", true},
           {"/environment/font/file", "/other.ttf", true},
           {"/environment/pixels_per_inch", 120, true},
           {"/environment/kernel", "Linux 6.12.0 x86_64", false},
           {"/environment/time_utc", "2027-01-01T00:00:00Z", false},
           {"/display", ":9", false},
           {"/version", "2.0.0", false},
       }) {
    json changed = base;
    changed[json::json_pointer(pointer)] = value;
    EXPECT_EQ(History::MachineKey(changed) != key, changes) << pointer;
  }
  // Fields are told apart, not run together.
  json swapped = base;
  swapped["environment"]["font"]["family"] = "Ume P Gothic/usr";
  swapped["environment"]["font"]["file"] = "/share/fonts/ume.ttf";
  EXPECT_NE(History::MachineKey(swapped), key);
  EXPECT_FALSE(History::MachineKey(json{{"runs", json::array()}}));
}

}  // namespace
