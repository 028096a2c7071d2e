// The machine key and the setup key: each field of the machine changes the
// first, each field of the setup the second, and the versions under test,
// the time, the display and the label change neither.
#include <gtest/gtest.h>

#include "HistoryFixture.h"
#include "app/history/store/MachineKey.h"

namespace {

using nlohmann::json;

TEST(MachineKey, EachFieldChangesItsOwnKeyAndVersionsChangeNone) {
  const json base = HistoryTest::FullResult();
  const std::string machine = History::MachineKey(base).value();
  const std::string setup = History::SetupKey(base).value();
  // Names the one key a row must change. A row that names Machine thereby also demands that the
  // setup key stays as it was, and the other way round.
  enum class Part { Machine, Setup, Neither };
  struct Case {
    const char* Pointer;
    json Value;
    Part Changes;
  };
  for (const auto& [pointer, value, changes] : std::vector<Case>{
           {"/environment/cpu/model", "Intel Xeon", Part::Machine},
           {"/environment/cpu/count", 8, Part::Machine},
           {"/environment/memory/total_mib", 64000, Part::Machine},
           {"/environment/x_server/vendor", "Xwayland", Part::Setup},
           {"/environment/screen/width", 1920, Part::Setup},
           {"/environment/screen/height", 1080, Part::Setup},
           {"/environment/screen/depth", 16, Part::Setup},
           {"/environment/screen/compositing", true, Part::Setup},
           {"/environment/window_manager", nullptr, Part::Setup},
           {"/environment/font/family", "DejaVu Sans", Part::Setup},
           {"/environment/font/file", "/other.ttf", Part::Setup},
           {"/environment/pixels_per_inch", 120, Part::Setup},
           {"/environment/x_server/release", 12101008, Part::Neither},
           {"/environment/kernel", "Linux 6.12.0 x86_64", Part::Neither},
           {"/environment/time_utc", "2027-01-01T00:00:00Z", Part::Neither},
           {"/display", ":9", Part::Neither},
           {"/version", "2.0.0", Part::Neither},
           // The kernel's own reserve moves MemTotal by a few MiB: one machine.
           {"/environment/memory/total_mib", 31990, Part::Neither},
       }) {
    // Each row starts from a fresh copy, so exactly one field differs from the base and rows
    // cannot influence each other.
    json changed = base;
    // A JSON pointer that matches nothing adds a new member here instead of failing, so the paths
    // must be spelled as they are in the result.
    changed[json::json_pointer(pointer)] = value;
    // Comparing two booleans checks both directions at once: a key that should change and does not
    // fails, and so does one that changes when it should not.
    EXPECT_EQ(History::MachineKey(changed) != machine, changes == Part::Machine) << pointer;
    EXPECT_EQ(History::SetupKey(changed) != setup, changes == Part::Setup) << pointer;
  }
  // Fields are told apart, not run together.
  json swapped = base;
  // Joined without a separator the two values read "Ume P Gothic/usr/share/fonts/ume.ttf", so a
  // key that merely appended file to family could not tell where one ends.
  swapped["environment"]["font"]["family"] = "Ume P Gothic/usr";
  swapped["environment"]["font"]["file"] = "/share/fonts/ume.ttf";
  EXPECT_NE(History::SetupKey(swapped), setup);
  // A result without an environment yields no key at all, rather than a key made of blanks that
  // would match other such results.
  EXPECT_FALSE(History::MachineKey(json{{"runs", json::array()}}));
  EXPECT_FALSE(History::SetupKey(json{{"runs", json::array()}}));
}

TEST(MachineKey, VersionsAreTheReleaseTheKernelAndTheProgram) {
  const json base = HistoryTest::FullResult();
  const auto versions = History::VersionFields(base);
  // The checks below index the list, so a wrong size has to end the test here.
  ASSERT_EQ(versions.size(), 3U);
  EXPECT_EQ(versions[0].second, "21.1.7");
  EXPECT_EQ(versions[1].second, "Linux 6.1.0 x86_64");
  EXPECT_EQ(versions[2].second, "1.0.0");
  // Without an environment or a version the values are null; the names still come with them.
  for (const auto& [name, value] : History::VersionFields(json{{"runs", json::array()}}))
    EXPECT_TRUE(value.is_null()) << name;
}

TEST(MachineKey, ServerReleasesAreNamedAsTheServerNamesThem) {
  // The number packs four parts: 12101007 is 1, 21, 01 and 007. From the newer numbering on the
  // leading 1 is dropped, giving 21.1.7, while 11804000 keeps it and drops the zero at the end,
  // giving 1.18.4.
  for (const auto& [release, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {12101007, "21.1.7"}, {12301002, "23.1.2"}, {11804000, "1.18.4"}, {12013000, "1.20.13"}})
    EXPECT_EQ(History::ServerReleaseText(release), text) << release;
}

}  // namespace
