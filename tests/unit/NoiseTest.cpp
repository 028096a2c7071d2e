// kolmira-bench's noise report: what it reads from /proc and /sys (on the
// files' text, and on a made-up /sys tree), the other processes' share of
// the CPU, the runs' variation and trend, and when one warning line says
// that the noise limits the precision.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner/Noise.h"
#include "app/runner/SystemState.h"

namespace {

namespace fs = std::filesystem;

TEST(Noise, TheProcFilesAreReadAsTheKernelWritesThem) {
  const auto load = Runner::ParseLoadAverage("0.50 1.25 2.00 3/412 12345\n");
  ASSERT_TRUE(load);
  EXPECT_DOUBLE_EQ(load->One, 0.5);
  EXPECT_DOUBLE_EQ(load->Fifteen, 2);
  EXPECT_FALSE(Runner::ParseLoadAverage(""));

  // user nice system idle iowait irq softirq steal guest guest_nice
  const auto cpu =
      Runner::ParseCpuTime("cpu  10 20 30 400 50 6 7 8 9 10\ncpu0 1 2 3 4 5 6 7 8 9 10\n");
  ASSERT_TRUE(cpu);
  // 10 + 20 + 30 + 400 + 50 + 6 + 7 + 8 = 531, without the last two fields, 9 and 10. Idle is 400
  // idle + 50 iowait = 450. The cpu0 line must not be added, as the first line already sums all
  // CPUs.
  EXPECT_EQ(cpu->Total, 531U) << "guest time is in user time already";
  EXPECT_EQ(cpu->Idle, 450U);
  EXPECT_FALSE(Runner::ParseCpuTime("intr 1 2 3\n"));
  EXPECT_FALSE(Runner::ParseCpuTime("cpu 1 2 3\n"));

  // A command name may hold spaces and parentheses.
  for (const std::string comm : {"(Xvfb)", "(a) b)", "(x (y) z)"}) {
    SCOPED_TRACE(comm);
    // The ticks are the 14th and 15th fields, user and system time: 1234 + 567 = 1801. They have
    // to be counted from the last closing parenthesis; from the first one, "(a) b)" would shift
    // every field by one.
    const std::string stat = "4242 " + comm + " S 1 4242 4242 0 -1 4194560 100 0 0 0 " +
                             "1234 567 0 0 20 0 1 0 100 1000 10 18446744073709551615\n";
    EXPECT_EQ(Runner::ParseProcessTicks(stat), 1801U);
  }
  EXPECT_FALSE(Runner::ParseProcessTicks("4242 (Xvfb) S 1 2"));
  EXPECT_FALSE(Runner::ParseProcessTicks("no parenthesis"));
}

// A made-up /sys/devices/system/cpu.
class NoiseSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's tree; the
    // removal clears what an earlier process with that id may have left.
    Dir = fs::temp_directory_path() / ("kolmira-sys-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "cpuidle");  // not a CPU
  }
  void TearDown() override { fs::remove_all(Dir); }

  // Ends the text with a newline, as the kernel's own files do, so the readers have to cope with
  // it. The path is relative to Dir.
  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories((Dir / file).parent_path());
    std::ofstream(Dir / file) << text << '\n';
  }
  // Entry i is for cpu<i>; an empty string makes the CPU's directory without a governor file.
  // Calls build on each other within a test: an empty string does not remove a file that an
  // earlier call wrote.
  void Governors(const std::vector<std::string>& governors) {
    for (std::size_t i = 0; i < governors.size(); ++i) {
      fs::create_directories(Dir / ("cpu" + std::to_string(i)));
      if (!governors[i].empty()) {
        Write("cpu" + std::to_string(i) + "/cpufreq/scaling_governor", governors[i]);
      }
    }
  }

  fs::path Dir;
};

TEST_F(NoiseSysTest, TheGovernorIsWhatTheCpusSayAndUnknownWhenNoneSays) {
  EXPECT_EQ(Runner::Governor(Dir.string()), "unknown");
  Governors({"", ""});
  EXPECT_EQ(Runner::Governor(Dir.string()), "unknown") << "CPUs without cpufreq";
  // The third CPU names no governor and is left out, so the other two agree and the name stands
  // alone. When they differ, as below, each governor comes with its number of CPUs.
  Governors({"performance", "performance", ""});
  EXPECT_EQ(Runner::Governor(Dir.string()), "performance");
  Governors({"performance", "powersave", "powersave"});
  EXPECT_EQ(Runner::Governor(Dir.string()), "performance on 1 CPU, powersave on 2 CPUs");
  EXPECT_EQ(Runner::Governor((Dir / "missing").string()), "unknown");
}

TEST_F(NoiseSysTest, BoostIsReadFromWhicheverDriverTellsAndUnknownOtherwise) {
  struct TCase {
    std::vector<std::pair<std::string, std::string>> Files;
    std::string Boost;
  };
  // no_turbo says the opposite of boost: 0 there means on. With one file per policy, a single 1 is
  // enough for on. Text that is neither 0 nor 1 counts as unknown, not as off.
  const std::vector<TCase> cases{
      {{}, "unknown"},
      {{{"intel_pstate/no_turbo", "0"}}, "on"},
      {{{"intel_pstate/no_turbo", "1"}}, "off"},
      {{{"cpufreq/boost", "1"}}, "on"},
      {{{"cpufreq/boost", "0"}}, "off"},
      {{{"cpufreq/policy0/boost", "0"}, {"cpufreq/policy1/boost", "1"}}, "on"},
      {{{"cpufreq/policy0/boost", "0"}}, "off"},
      {{{"cpufreq/boost", "yes"}}, "unknown"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Boost + " " + (c.Files.empty() ? "" : c.Files[0].first));
    // Each case needs an empty tree, or a file of the case before could answer in its place.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    for (const auto& [file, text] : c.Files) Write(file, text);
    EXPECT_EQ(Runner::Boost(Dir.string()), c.Boost);
  }
}

Runner::TSystemSample Sample(std::uint64_t total, std::uint64_t idle, std::uint64_t own,
                             std::uint64_t server) {
  return {.Load = std::nullopt,
          .Cpu = Runner::TCpuTime{total, idle},
          .OwnTicks = own,
          .ServerTicks = server};
}

TEST(Noise, OtherProcessesAreTheBusyTimeLessOursAndTheServersWhenKnown) {
  // 1000 ticks of all CPUs, 500 of them busy: 100 ours, 50 the server's.
  const auto before = Sample(1000, 600, 10, 20);
  const auto after = Sample(2000, 1100, 110, 70);
  // Of 1000 ticks 500 were idle, so 500 were busy. Less our 100 and the server's 50 that leaves
  // 350, or 35 %. When the server's ticks are not known they stay with the others: 400, or 40 %.
  EXPECT_DOUBLE_EQ(*Runner::OthersPercent(before, after, true), 35);
  EXPECT_DOUBLE_EQ(*Runner::OthersPercent(before, after, false), 40);
  // Idle time grows by 1300 while the total grows by 1000, so the busy time is negative even
  // before ours is taken off. Unsigned arithmetic would wrap to a huge share here.
  EXPECT_DOUBLE_EQ(*Runner::OthersPercent(before, Sample(2000, 1900, 110, 70), true), 0)
      << "ours counted on other ticks than the total's: never below 0";
  EXPECT_FALSE(Runner::OthersPercent(before, before, true)) << "no time passed";
  EXPECT_FALSE(Runner::OthersPercent({}, after, true)) << "no /proc/stat";
}

TEST(Noise, VariationAndTrendOfTheRunsTimes) {
  EXPECT_DOUBLE_EQ(*Runner::VariationPercent({100, 100, 100}), 0);
  // The mean is 100 and the squared deviations add up to 200; divided by n - 1 = 1, the root is
  // 14.142. Dividing by n would give 10. A single run leaves n - 1 = 0, hence no value below.
  EXPECT_NEAR(*Runner::VariationPercent({90, 110}), 14.142, 0.001);
  EXPECT_FALSE(Runner::VariationPercent({100}));
  // Compares the medians of the two halves: 100 and 120 give +20 %. In the next line the halves
  // are 100, 100 and 95, 95, with 999 left out. Three runs are too few for a trend, four are
  // enough.
  EXPECT_NEAR(*Runner::TrendPercent({100, 100, 120, 120}), 20, 1e-9);
  EXPECT_NEAR(*Runner::TrendPercent({100, 100, 999, 95, 95}), -5, 1e-9)
      << "the middle run of an odd count belongs to neither half";
  EXPECT_FALSE(Runner::TrendPercent({100, 100, 100}));
}

TEST(Noise, OneWarningLineWhenTheNoiseLimitsThePrecision) {
  Runner::TNoise quiet;
  quiet.VariationPercent = 4;
  quiet.TrendPercent = 1;
  quiet.OthersPercent = 1;
  Runner::TNoise busy = quiet;
  busy.VariationPercent = 15;
  busy.OthersPercent = 30;
  busy.Governor = "powersave";
  busy.Boost = "on";
  Runner::TNoise drifting = quiet;
  drifting.TrendPercent = 8;

  Runner::TPrecision reached;
  reached.GoalPercent = 2;
  reached.ReachedPercent = 1.9;
  Runner::TPrecision missed = reached;
  missed.ReachedPercent = 3;
  // No goal is set, so there is nothing to miss: whether a warning comes depends on the noise
  // alone, and it advises more runs instead of more time.
  Runner::TPrecision fixed;  // --runs
  fixed.ReachedPercent = 2;
  Runner::TPrecision timedOut = missed;  // 60 s at ±3.6 %: (3.6 / 2)² × 60 s = 194.4 s
  timedOut.Seconds = 60;
  timedOut.ReachedPercent = 3.6;
  // (3.6 / 0.001)² × 60 s is 777,600,000 s, far past the hour up to which the warning names a
  // figure.
  Runner::TPrecision farOff = timedOut;  // ±0.001 %: years at this variation
  farOff.GoalPercent = 0.001;
  Runner::TNoise unknownOthers = drifting;
  unknownOthers.OthersPercent.reset();

  // Noise and Precision are references, so the objects above must outlive the table; a temporary
  // in a row would be left dangling.
  struct TCase {
    const char* Name;
    const Runner::TNoise& Noise;
    const Runner::TPrecision& Precision;
    std::vector<std::string> Says;  // empty: no warning
  };
  // Reaching the goal silences the warning about variation (busy, reached) but not the one about
  // drift (drifting, reached), since a trend moves the median itself however narrow its interval
  // is.
  const std::vector<TCase> cases{
      {"reached, however noisy", busy, reached, {}},
      {"quiet, fixed runs", quiet, fixed, {}},
      {"missed",
       busy,
       missed,
       {"noise limits the precision (±3.0 %, goal ±2.0 %)", "vary by 15.0 %",
        "other processes took 30.0 % of the CPU time", "the CPU governor is powersave",
        "boost is on", "stop other work on the machine", "set the governor to performance",
        "turn boost off", "allow more time (--max-time)"}},
      {"missed, nothing to blame",
       quiet,
       missed,
       {"vary by 4.0 %, while other processes took only 1.0 % of the CPU time",
        "; allow more time (--max-time)"}},
      {"missed on time: the time the goal needs, rounded up to 10 s",
       quiet,
       timedOut,
       {"(±3.6 %, goal ±2.0 %)",
        "allow more time (about 200 s at this variation: --max-time 200)"}},
      {"missed by far: no figure past an hour",
       quiet,
       farOff,
       {"allow more time (--max-time), though at this variation the goal would take over an hour"}},
      {"missed and drifting: more time does not help",
       drifting,
       timedOut,
       {"+8.0 % from the first's", "; compare several series a side, taken in turn",
        "as more time does not help"}},
      {"varied, fixed runs", busy, fixed, {"(±2.0 %)", "measure more runs (--runs)"}},
      {"drifted on a machine that ran nothing else",
       drifting,
       reached,
       {"the second half's median is +8.0 % from the first's",
        "; compare several series a side, taken in turn (compare A1 A2 ... -- B1 B2 ...)"}},
      {"drifted, other processes not known",
       unknownOthers,
       reached,
       {"+8.0 % from the first's; take the series on a quieter machine"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string warning = Runner::NoiseWarning(c.Noise, c.Precision);
    if (c.Says.empty()) {
      EXPECT_EQ(warning, "");
    }
    // The parts are looked for one by one, so their order is free. The two checks after this loop
    // hold for every case: one line only, and no mention of a value that is unknown.
    for (const std::string& part : c.Says) {
      EXPECT_NE(warning.find(part), std::string::npos) << part << " in\n" << warning;
    }
    EXPECT_EQ(warning.find('\n'), std::string::npos);
    EXPECT_EQ(warning.find("unknown"), std::string::npos) << "nothing unknown is blamed";
  }
}

TEST(Noise, TheSystemCheckWarnsOnlyOnWhatItSaw) {
  Runner::TNoise quiet;
  quiet.OthersPercent = 2;
  EXPECT_EQ(Runner::SystemWarning(quiet), "") << "the governor and boost are not known";
  Runner::TNoise busy = quiet;
  // Boost is left unset here too, so only the CPU share and the governor are expected in the text.
  busy.OthersPercent = 40;
  busy.Governor = "schedutil";
  const std::string warning = Runner::SystemWarning(busy);
  EXPECT_NE(warning.find("other processes took 40.0 %"), std::string::npos) << warning;
  EXPECT_NE(warning.find("the CPU governor is schedutil"), std::string::npos) << warning;
}

}  // namespace
