// The result format both ways: a series written and read back is the same
// series, field for field, and writes the same document again; files as
// earlier versions and the floor wrote them still read; and an environment
// entry of the wrong kind is named, not guessed at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "CompareFixture.h"
#include "app/result/SeriesJson.h"

namespace {

using nlohmann::json;

// Every field set, none to its default, so a field the format forgets to
// write or to read shows as a difference.
Model::TSeries FullSeries() {
  Model::TSeries s;
  s.Id = "2f1e7c3a-9b64-4d2e-8a51-0c7d3e9f6b12";
  s.Label = "mesa 23.2.1";
  s.Program = "kolmira-bench";
  s.Version = "1.2.3";
  s.Display = ":9";
  s.WarmupRuns = 4;
  s.ValidityChecked = true;
  s.InvalidReasons = {"X protocol errors occurred in run 2 (3 in all)", "second reason"};
  for (int i = 0; i < 3; ++i) {
    Model::TRunRecord r;
    r.Score = 2400000 + i;
    r.ElapsedTicks = 38 + std::uint32_t(i);
    r.ElapsedUs = 38193 + i * 7;
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
      r.Phases[p].Us = std::int64_t(31 + p * 6000 + std::size_t(i));
      r.Phases[p].Cpu = {std::int64_t(p + 10), std::int64_t(p * 5000), std::int64_t(p + 3),
                         -std::int64_t(p)};
    }
    r.Cpu = {900 + i, 30000, 1200, 7000 - i};
    if (i == 1) r.InvalidReasons = {"3 X protocol errors occurred", "another"};
    s.Runs.push_back(r);
  }
  s.Environment = Model::TEnvironment{.ServerVendor = "The X.Org Foundation",
                                      .ServerRelease = 12101007,
                                      .ScreenWidth = 1280,
                                      .ScreenHeight = 1024,
                                      .Depth = 24,
                                      .WindowManager = "Openbox",
                                      .Compositing = false,
                                      .PixelsPerInch = 96,
                                      .FontFamily = "DejaVu Sans",
                                      .FontFile = "/usr/share/fonts/d.ttf",
                                      .CpuModel = "Example CPU",
                                      .CpuCount = 16,
                                      .MemoryMib = 32000,
                                      .Kernel = "Linux 6.1.0 x86_64",
                                      .TimeUtc = "2026-12-18T17:40:00Z"};
  Model::TPrecision& p = s.Precision.emplace();
  p.GoalPercent = 1.5;
  p.MaxSeconds = 45;
  p.WarmupAutomatic = true;
  p.Runs = 3;
  p.Seconds = 1.0 / 3;  // a double that needs all its digits
  p.Stop = Model::TStop::RunLimit;
  p.MedianUs = 38200.25;
  p.IntervalUs = Model::TInterval{38100.125, 38300.5};
  p.ReachedPercent = 0.2617;
  Model::TNoise& n = s.Noise.emplace();
  n.LoadBefore = Model::TLoadAverage{1.5, 1.25, 0.5};
  n.LoadAfter = Model::TLoadAverage{2.5, 1.75, 0.625};
  n.Governor = "performance";
  n.Boost = "off";
  n.CpuCount = 16;
  n.OthersPercent = 3.25;
  n.ServerPid = 4321;
  n.VariationPercent = 12.5;
  n.TrendPercent = -1.75;
  n.Warning = "the times varied by 12.5 % run to run";
  Model::TVerification& v = s.Verification.emplace();
  v.Ms = 93.5;
  v.Depth = 16;
  v.Runs = 3;
  v.Points = {{"the ellipses", 0, "./e.png", "./e-differences.png"},
              {"the second line fan", 1234, "./f.png", "./f-differences.png"}};
  return s;
}

bool HasNull(const json& value) {
  if (value.is_null()) return true;
  if (!value.is_structured()) return false;
  for (const json& element : value)
    if (HasNull(element)) return true;
  return false;
}

TEST(SeriesJson, EveryFieldReadsBackAsWrittenAndWritesTheSameDocument) {
  const Model::TSeries written = FullSeries();
  const json document = written;
  // Every optional is set, so none is written as null.
  ASSERT_FALSE(HasNull(document)) << document.dump(2);
  // Through text, as a file carries it.
  const auto read = json::parse(document.dump(2)).get<Model::TSeries>();
  EXPECT_EQ(read, written);
  EXPECT_EQ(json(read), document);
}

// What is left out or null: the floor's series (no validity, environment,
// precision or noise), values not known, no window manager, each reason
// for stopping.
TEST(SeriesJson, SeriesWithFieldsUnsetReadBackAlike) {
  const std::vector<std::pair<const char*, std::function<void(Model::TSeries&)>>> cases{
      {"floor",
       [](Model::TSeries& s) {
         s = {};
         s.Program = "kolmira-floor";
         s.Display = ":3";
         s.Runs.resize(2);
       }},
      {"no manager", [](Model::TSeries& s) { s.Environment->WindowManager = ""; }},
      {"fixed runs",
       [](Model::TSeries& s) {
         s.Precision->GoalPercent.reset();
         s.Precision->MaxSeconds.reset();
         s.Precision->ReachedPercent.reset();
         s.Precision->IntervalUs.reset();
         s.Precision->Stop = Model::TStop::Runs;
       }},
      {"nothing known of the machine",
       [](Model::TSeries& s) {
         s.Noise = Model::TNoise{};
         s.Version.clear();
       }},
      {"stopped on precision",
       [](Model::TSeries& s) { s.Precision->Stop = Model::TStop::Precision; }},
      {"stopped on time", [](Model::TSeries& s) { s.Precision->Stop = Model::TStop::Time; }},
      {"no runs", [](Model::TSeries& s) { s.Runs.clear(); }},
      {"CPU times not known",
       [](Model::TSeries& s) {
         s.Runs[0].Cpu = {};
         s.Runs[1].Cpu.Manager.reset();
         s.Runs[2].Phases[1].Cpu.Server.reset();
         s.Runs[2].Phases[1].Cpu.Left.reset();
       }},
  };
  for (const auto& [name, change] : cases) {
    Model::TSeries written = FullSeries();
    change(written);
    const json document = written;
    const auto read = json::parse(document.dump()).get<Model::TSeries>();
    EXPECT_EQ(read, written) << name;
    EXPECT_EQ(json(read), document) << name;
  }
}

// compare's fixtures are result files as earlier versions wrote them: no
// environment, precision or verdict, or an environment alone.
TEST(SeriesJson, OlderResultFilesRead) {
  const auto bare = testx::Result({40, 41.5}).get<Model::TSeries>();
  EXPECT_FALSE(bare.ValidityChecked);
  EXPECT_FALSE(bare.Environment || bare.Precision || bare.Noise);
  ASSERT_EQ(bare.Runs.size(), 2U);
  EXPECT_EQ(bare.Runs[1].ElapsedUs, 41500);
  EXPECT_EQ(bare.Runs[1].Phases[Model::kPhaseCount - 1].Us, 41500 - 34030 - 3);

  const auto described =
      testx::WithEnvironment(testx::Result({40, 41}), nullptr).get<Model::TSeries>();
  ASSERT_TRUE(described.Environment);
  EXPECT_EQ(described.Environment->WindowManager, "");  // null: none ran
  EXPECT_EQ(described.Environment->CpuCount, 16);
  EXPECT_EQ(described.Version, "1.0.0");

  // A verification from before it could be made again was one run.
  json verified = FullSeries();
  verified.at("verification").erase("runs");
  EXPECT_EQ(verified.get<Model::TSeries>().Verification->Runs, 1);
}

// A CPU time not known is null, never 0, in the run and in the summary,
// whose median of a part is known only when every run knows it; a file
// from before the split reads as all unknown. Rates follow the wall time.
TEST(SeriesJson, CpuTimesNotKnownAreNullAndRatesFollowTheWallTime) {
  Model::TSeries series = FullSeries();
  series.Runs[1].Phases[1].Cpu.Server.reset();
  const json document = series;
  const json& run = document["runs"][1];
  EXPECT_TRUE(run["phases_cpu_us"]["ellipses"]["x_server"].is_null());
  EXPECT_EQ(run["phases_cpu_us"]["ellipses"]["client"], 11);
  EXPECT_TRUE(document["summary"]["phases_cpu_us"]["ellipses"]["x_server"].is_null());
  EXPECT_EQ(document["summary"]["phases_cpu_us"]["rectangles"]["x_server"], 10000);
  EXPECT_EQ(document["summary"]["cpu_us"]["client"], 901);

  // 1520 ellipses in 6032 us; the tour fills nothing; preparation counts nothing.
  EXPECT_DOUBLE_EQ(run["phases_rates"]["ellipses"]["objects_per_s"].get<double>(),
                   std::round(1520e9 / 6032) / 1000);
  EXPECT_FALSE(run["phases_rates"]["tour"].contains("pixels_per_s"));
  EXPECT_FALSE(run["phases_rates"].contains("preparation"));

  json old = document;
  for (json& r : old["runs"]) {
    r.erase("cpu_us");
    r.erase("phases_cpu_us");
  }
  const auto read = old.get<Model::TSeries>();
  EXPECT_EQ(read.Runs[0].Cpu, Model::TCpuSplit{});
  EXPECT_EQ(read.Runs[0].Phases[2].Cpu, Model::TCpuSplit{});
}

TEST(SeriesJson, EnvironmentEntriesAreTakenAsTheyAreOrNamed) {
  // An entry the object lacks is not recorded; the rest still read.
  const auto partial =
      json{{"screen", {{"width", 800}}}, {"kernel", "Linux"}}.get<Model::TEnvironment>();
  EXPECT_EQ(partial.ScreenWidth, 800);
  EXPECT_FALSE(partial.ScreenHeight);
  EXPECT_FALSE(partial.WindowManager);
  EXPECT_EQ(partial.Kernel, "Linux");

  const std::vector<std::pair<json, std::string>> faults{
      {{{"screen", {{"width", 1e308}}}},
       "environment: field \"screen.width\" is 1e+308, not a whole number from 0 to 4294967295"},
      {{{"cpu", {{"count", -1}}}},
       "environment: field \"cpu.count\" is -1, not a whole number from 0 to 4294967295"},
      {{{"pixels_per_inch", 96.5}},
       "environment: field \"pixels_per_inch\" is 96.5, not a whole number from 0 to 4294967295"},
      {{{"x_server", {{"release", "12"}}}},
       "environment: field \"x_server.release\" is \"12\", not a whole number from 0 to "
       "4294967295"},
      {{{"kernel", 6}}, "environment: field \"kernel\" is 6, not text"},
      {{{"window_manager", false}}, "environment: field \"window_manager\" is false, not text"},
      {{{"font", "DejaVu"}}, "environment: field \"font\" is not an object"},
      {{{"screen", {{"compositing", 1}}}},
       "environment: field \"screen.compositing\" is 1, not true or false"},
      {json::array(), "field \"environment\" is not an object"},
  };
  for (const auto& [environment, message] : faults) {
    try {
      (void)environment.get<Model::TEnvironment>();
      ADD_FAILURE() << "accepted " << environment.dump();
    } catch (const Model::TFormatError& error) {
      EXPECT_EQ(error.what(), message) << environment.dump();
    }
  }
}

}  // namespace
