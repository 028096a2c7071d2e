// `kolmira-bench compare` as a command: what it says about bad files and a
// bad command line, its exit codes, and the environment and gate lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CompareFixture.h"
#include "app/ExitStatus.h"
#include "app/compare/CompareMain.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testx::CompareCommand;
using testx::Result;
using testx::WithEnvironment;

// One file the command must refuse. Content is the file's text itself, or a word in capitals such
// as ONE_RUN that stands for a document the test builds by spoiling a good result. Message is what
// the error line says after the path.
struct TBadFile {
  const char* Content;
  const char* Message;
};

// Each bad file is given second, after a good one, so the error has to name the right one of the
// two. A file that cannot be used is exit code 1; a bad command line, in the next test, is 2.
TEST_F(CompareCommand, NamesTheFileAndWhatIsWrongWithIt) {
  json oneRun = Result({60, 61});
  oneRun["runs"].erase(1);
  json noTour = Result({60, 61});
  // Index 1 is the run that the message calls run 2: the messages count runs from 1.
  noTour["runs"][1]["phases_us"].erase("tour");
  json textTime = Result({60, 61});
  textTime["runs"][0]["elapsed_us"] = "60000";
  json negative = Result({60, 61});
  negative["runs"][1]["phases_us"]["lines"] = -1;
  json badEnvironment = Result({60, 61});
  badEnvironment["environment"] = "Openbox";
  // The syntax error is placed at the first character that cannot be read: the third line starts
  // with two spaces, so "oops" begins at column 3.
  const std::vector<TBadFile> cases{
      {"", "not JSON (the file is empty)"},
      {"{\n  \"runs\": [1,\n  oops", "not JSON (syntax error at line 3, column 3)"},
      {"[1, 2]", "not a kolmira-bench result (no \"program\": \"kolmira-bench\")"},
      {R"({"program": "x11perf", "runs": []})",
       "not a kolmira-bench result (no \"program\": \"kolmira-bench\")"},
      {R"({"program": "kolmira-bench"})", "field \"runs\" is missing"},
      {R"({"program": "kolmira-bench", "runs": {}})", "field \"runs\" is not a list"},
      {R"({"program": "kolmira-bench", "runs": []})", "has 0 runs; comparing needs at least 2"},
      {"ONE_RUN", "has 1 run; comparing needs at least 2"},
      {"NO_TOUR", "run 2: phases_us: field \"tour\" is missing"},
      {"TEXT_TIME", "run 1: field \"elapsed_us\" is not a number"},
      {"NEGATIVE", "run 2: phases_us: field \"lines\" is negative"},
      {"BAD_ENVIRONMENT", "field \"environment\" is not an object"},
  };
  const std::string good = Write("good.json", Result({60, 61, 62}));
  for (const TBadFile& bad : cases) {
    // A Content that is none of the words below is written to the file as it stands, the empty
    // text included.
    const std::string name = bad.Content;
    const std::string text = name == "ONE_RUN"           ? oneRun.dump()
                             : name == "NO_TOUR"         ? noTour.dump()
                             : name == "TEXT_TIME"       ? textTime.dump()
                             : name == "NEGATIVE"        ? negative.dump()
                             : name == "BAD_ENVIRONMENT" ? badEnvironment.dump()
                                                         : name;
    const std::string path = Write("bad.json", text);
    EXPECT_EQ(Run({good, path}), 1) << bad.Message;
    EXPECT_EQ(Err.str(), "kolmira-bench compare: " + path + ": " + bad.Message + "\n");
    // A refused file leaves no part of a report on the output, which a script might otherwise take
    // for a result.
    EXPECT_EQ(Out.str(), "");
  }
  EXPECT_EQ(Run({Directory + "/missing.json", good}), 1);
  EXPECT_EQ(Err.str(), "kolmira-bench compare: " + Directory +
                           "/missing.json: cannot be read (No such file or directory)\n");
  // A directory can be opened for reading on Linux and fails only later, so it has a message of
  // its own.
  EXPECT_EQ(Run({good, Directory}), 1);
  EXPECT_EQ(Err.str(),
            "kolmira-bench compare: " + Directory + ": cannot be read (it is a directory)\n");
}

TEST_F(CompareCommand, ABadCommandLineIsOneLineAndExitCodeTwo) {
  // A readable file with enough runs, so that a refusal can only come from the arguments: a bad
  // file would give 1, not 2.
  const std::string a = Write("a.json", Result({60, 61, 62}));
  // Both ends of alpha's range, 0 and 1, are refused, as is a threshold below 0.
  const std::vector<std::vector<std::string>> cases{
      {},
      {a},
      {a, a, "--alpha", "0"},
      {a, a, "--alpha", "1"},
      {a, a, "--alpha", "x"},
      {a, a, "--threshold", "-1"},
      {a, a, "--svg"},
      {a, a, "--bogus"},
      {a, "--"},               // no new series
      {a, "--", a, "--json"},  // options go before the "--"
      {a, "--", a, "--", a},   // one "--" only
      {"--", a},               // no base series
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << testing::PrintToString(args);
    EXPECT_THAT(Err.str(), testing::StartsWith("kolmira-bench compare: "));
    EXPECT_THAT(Err.str(), testing::EndsWith("(try --help)\n"));
    const std::string line = Err.str();
    // Together with the ending checked above, one newline means one line: a usage text printed
    // after the message would fail here.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_THAT(Out.str(), HasSubstr("--threshold PERCENT"));
}

// NaN would switch the gate off (no comparison with NaN is true), and C's
// reading of numbers takes hexadecimal and infinities: each is refused with
// the value named, as is an empty value or picture name.
TEST_F(CompareCommand, TakesOnlyFiniteDecimalNumbersAndAFileName) {
  const std::string base = Write("base.json", Result({60, 61, 62, 63, 64}));
  // The median rises from 62 to 72 ms, by 16.1 %, so with a usable threshold below that the gate
  // would fail the run. A NaN let through would show as exit code 0.
  const std::string slower = Write("slower.json", Result({70, 71, 72, 73, 74}));
  // 1e999 is written as a decimal number but is larger than a double can hold, hence the different
  // message.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--threshold", "NaN"}, "--threshold: \"NaN\" is not a decimal number"},
      {{"--threshold", "nan"}, "--threshold: \"nan\" is not a decimal number"},
      {{"--threshold", "inf"}, "--threshold: \"inf\" is not a decimal number"},
      {{"--threshold", "0x10"}, "--threshold: \"0x10\" is not a decimal number"},
      {{"--threshold", "1e999"}, "--threshold: \"1e999\" is out of range"},
      {{"--threshold", ""}, "--threshold: \"\" is not a decimal number"},
      {{"--alpha", "0x0.1"}, "--alpha: \"0x0.1\" is not a decimal number"},
      {{"--alpha", "-inf"}, "--alpha: \"-inf\" is not a decimal number"},
      {{"--alpha", ""}, "--alpha: \"\" is not a decimal number"},
      {{"--svg", ""}, "--svg: the file name is empty"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args{base, slower};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Run(args), 2) << message;
    EXPECT_EQ(Err.str(), "kolmira-bench compare: " + message + " (try --help)\n");
    EXPECT_EQ(Out.str(), "");
  }
  // Decimals as people write them still work, the gate with them.
  EXPECT_EQ(Run({base, slower, "--threshold", "20.5"}), 0);
  // 1e1 is 10, below the rise of 16.1 %, so the gate fails the run; 20.5 above it lets the same
  // files pass.
  EXPECT_EQ(Run({base, slower, "--threshold", "1e1", "--alpha", ".05"}), App::kExitSlower);
}

// With five runs a side there are 252 ways to split the ten times, so the smallest two-sided p is
// 2/252, or 0.0079. Five against two leaves 21 ways and 2/21, or 0.0952, which the default alpha
// does not accept however far apart the times are.
TEST_F(CompareCommand, ExitsFiveOnlyWhenTheTotalIsSignificantlySlowerBeyondTheThreshold) {
  const std::string base = Write("base.json", Result({60, 61, 62, 63, 64}));
  const std::string slower = Write("slower.json", Result({70, 71, 72, 73, 74}));  // +16.1 %
  const std::string faster = Write("faster.json", Result({50, 51, 52, 53, 54}));
  const std::string tiny = Write("tiny.json", Result({90, 91}));  // 2 runs: never significant
  EXPECT_EQ(Run({base, slower}), App::kExitSlower);
  EXPECT_THAT(Out.str(), HasSubstr("Gate: B is significantly slower in total, by +16.1 %"));
  EXPECT_EQ(Run({base, slower, "--threshold", "20"}), 0);
  EXPECT_EQ(Run({base, faster}), 0);
  // One slower result among several is enough to fail the gate, even with a faster one before it.
  EXPECT_EQ(Run({base, faster, slower}), App::kExitSlower);
  EXPECT_EQ(Run({base, tiny}), 0);
  EXPECT_THAT(Out.str(), HasSubstr("no p below 0.0952 is possible"));
  EXPECT_EQ(Run({base, slower, "--alpha", "0.001"}), 0);  // smallest p here is 0.0079
}

TEST_F(CompareCommand, JsonCarriesEachMeasureAndTheVerdict) {
  const std::string base = Write("base.json", Result({60, 61, 62, 63, 64}));
  const std::string slower = Write("slower.json", Result({70, 71, 72, 73, 74}));
  // The gate sets the exit code with --json too. ASSERT, because the rest reads the document that
  // this run printed.
  ASSERT_EQ(Run({base, slower, "--json"}), App::kExitSlower);
  const json document = json::parse(Out.str());
  const json& measures = document["comparisons"][0]["measures"];
  // The checks below go by position, and reading past the end of a const json array is undefined,
  // so the count must hold first.
  ASSERT_EQ(measures.size(), 6u);
  EXPECT_EQ(measures[4]["name"], "tour");
  EXPECT_EQ(measures[5]["name"], "total");
  EXPECT_EQ(measures[5]["verdict"], "slower");
  EXPECT_EQ(measures[5]["test"], "exact");
  EXPECT_DOUBLE_EQ(measures[5]["base_median_ms"].get<double>(), 62);
  // All five new times lie above all five base times, the most extreme of the 252 splits; counting
  // the opposite extreme as well gives 2/252.
  EXPECT_NEAR(measures[5]["p_value"].get<double>(), 2.0 / 252, 1e-12);
  EXPECT_EQ(measures[1]["verdict"], "no significant difference");  // same ellipses
  EXPECT_EQ(measures[1]["test"], "normal");                        // ... and tied
  EXPECT_TRUE(document["slower_beyond_threshold"].get<bool>());
  // The precise score from the microsecond median, beside the tick score.
  EXPECT_EQ(document["results"][0]["precise_score"], 1479032);  // 91,700,000 / 62.000 ms
  // Five runs without a trend worth grouping stay five blocks of one run each. The drift test
  // below has the opposite case.
  EXPECT_EQ(measures[5]["blocks"]["base"], 5);
  EXPECT_EQ(measures[5]["runs_per_block"]["new"], 1);
}

// Totals rising by 0.5 ms a run, the new series where the base left off
// less 9 ms: as a whole the new one is 9 % slower, but a machine whose load
// climbs gives exactly this, and blocks of consecutive runs show that the
// series cannot tell. The same times in an order without a trend are a
// clear difference.
TEST_F(CompareCommand, ADriftWithinTheSeriesIsNotTakenForAChange) {
  std::vector<double> rising;
  std::vector<double> later;
  std::vector<double> shuffledBase;
  std::vector<double> shuffledNew;
  for (int i = 0; i < 30; ++i) {
    rising.push_back(60 + 0.5 * i);
    later.push_back(66 + 0.5 * i);
    // 7 and 30 have no common factor, so i * 7 % 30 takes each value from 0 to 29 once (0, 7, 14,
    // 21, 28, 5, ...). The shuffled series hold exactly the times of the rising ones, and only the
    // order differs.
    shuffledBase.push_back(60 + 0.5 * (i * 7 % 30));
    shuffledNew.push_back(66 + 0.5 * (i * 7 % 30));
  }
  const std::string base = Write("rising.json", Result(rising));
  const std::string next = Write("later.json", Result(later));
  EXPECT_EQ(Run({base, next, "--json"}), 0);
  const json total = json::parse(Out.str())["comparisons"][0]["measures"][5];
  EXPECT_EQ(total["verdict"], "no significant difference");
  // More than one run to a block shows that the trend was noticed: neighbours that resemble each
  // other no longer count as separate evidence.
  EXPECT_GT(total["runs_per_block"]["base"].get<int>(), 1);
  // The interval of the ratio new to base reaches down to 1, no change, which agrees with the
  // verdict.
  EXPECT_LE(total["ratio_interval"][0].get<double>(), 1.0);
  EXPECT_EQ(Run({Write("a.json", Result(shuffledBase)), Write("b.json", Result(shuffledNew))}),
            App::kExitSlower);
}

// Three base series whose levels drift by 10 % between them, each series
// steady within: one new series inside that drift is one more draw of this
// machine, though against any single base series its runs alone make it a
// clear change; a new level well beyond the drift is found, by one series
// or by several.
TEST_F(CompareCommand, SeveralSeriesASideAreJudgedByTheSpreadBetweenThem) {
  // Ten runs from `level` to `level` + 0.9 in a mixed order, so that no trend shows within a
  // series; the median is `level` + 0.45. Returns the path of the file written.
  const auto steady = [this](const std::string& name, double level) {
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) runs.push_back(level + 0.1 * (i * 7 % 10));
    return Write(name, Result(runs));
  };
  const std::string a1 = steady("a1.json", 60);
  const std::string a2 = steady("a2.json", 66);
  const std::string a3 = steady("a3.json", 57);
  const std::string a4 = steady("a4.json", 63);
  const std::string drifted = steady("drifted.json", 66.5);
  // The premise of the cases below: against a1 alone, 66.95 to 60.45 ms is a clear change of 10.8
  // %. The same file against all four base series is not one.
  ASSERT_EQ(Run({a1, drifted}), App::kExitSlower);  // one series a side: runs only
  EXPECT_THAT(Out.str(), HasSubstr("One series a side: the test sees the runs within"));
  struct Case {
    std::vector<std::string> Args;
    int Status;
    const char* Verdict;
    int BaseSeries;
    int NewSeries;
  };
  // Every case has several series on at least one side, which is what the test between series
  // needs: a single series shows no spread of its own. In the last case the new level, 90.45 ms,
  // is about 46 % above the base's middle of 61.95 ms, so a threshold of 60 turns "slower" into
  // "within threshold".
  const std::vector<Case> cases{
      {{a1, a2, a3, a4, "--", drifted}, 0, "no significant difference", 4, 1},
      {{a1, a2, a3, a4, "--", steady("slow.json", 90)}, App::kExitSlower, "slower", 4, 1},
      {{a1, "--", steady("b1.json", 85), steady("b2.json", 90), steady("b3.json", 82)},
       App::kExitSlower,
       "slower",
       1,
       3},
      {{a1, a2, "--", steady("c1.json", 62), steady("c2.json", 59)},
       0,
       "no significant difference",
       2,
       2},
      {{"--threshold", "60", a1, a2, a3, a4, "--", steady("slow.json", 90)},
       0,
       "within threshold",
       4,
       1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Args;
    // At the front, because an option after the "--" is refused as a bad command line.
    args.insert(args.begin(), "--json");
    EXPECT_EQ(Run(args), c.Status) << testing::PrintToString(c.Args) << Err.str();
    const json document = json::parse(Out.str());
    const json& comparison = document["comparisons"][0];
    EXPECT_TRUE(comparison["between_series"].get<bool>());
    const json& total = comparison["measures"][5];
    EXPECT_EQ(total["verdict"], c.Verdict) << testing::PrintToString(c.Args);
    // The t test on the series' values, in place of the "exact" and "normal" tests that compare
    // runs.
    EXPECT_EQ(total["test"], "t");
    EXPECT_EQ(total["series"]["base"], c.BaseSeries);
    EXPECT_EQ(total["series"]["new"], c.NewSeries);
    EXPECT_EQ(document["results"][0]["series"], c.BaseSeries);
    // Two results however many files were given: the series of a side are pooled, not listed as
    // results of their own.
    EXPECT_EQ(document["results"].size(), 2u);
  }
  // Again without --json, for the wording of the text report: four series of ten runs make the 40
  // runs it names.
  EXPECT_EQ(Run({a1, a2, a3, a4, "--", drifted}), 0);
  EXPECT_THAT(Out.str(), HasSubstr("40 runs in 4 series"));
  EXPECT_THAT(Out.str(), HasSubstr("B against A by their series"));
  EXPECT_THAT(Out.str(), HasSubstr("series: each side's series, each by its median"));
  EXPECT_THAT(Out.str(), testing::Not(HasSubstr("One series a side")));
  EXPECT_THAT(Out.str(), HasSubstr(a1 + " + " + a2));
}

// "within threshold" is not "no significant difference": the change is real as far as the test can
// tell, but too small to fail the gate.
TEST_F(CompareCommand, AChangeWithinTheThresholdIsNamedSoAndPassesTheGate) {
  std::vector<double> base;
  std::vector<double> next;
  for (int i = 0; i < 20; ++i) {
    base.push_back(60 + 0.1 * (i * 7 % 20));
    // Each new time is 1.03 times the base time just added, so the medians differ by exactly 3 %
    // too.
    next.push_back(base.back() * 1.03);
  }
  const std::string a = Write("a.json", Result(base));
  const std::string b = Write("b.json", Result(next));
  // The default threshold lets 3 % pass; the 2 given below does not.
  EXPECT_EQ(Run({a, b, "--json"}), 0);
  EXPECT_EQ(json::parse(Out.str())["comparisons"][0]["measures"][5]["verdict"], "within threshold");
  EXPECT_EQ(Run({a, b, "--threshold", "2"}), App::kExitSlower);
  EXPECT_THAT(Out.str(), HasSubstr("Gate: B is significantly slower in total, by +3.0 %"));
  // The files change places, and the change of -2.9 % is beyond the threshold of 2. The verdict is
  // then "faster", but the gate fails only on slower results.
  EXPECT_EQ(Run({b, a, "--threshold", "2", "--json"}), 0);
  EXPECT_EQ(json::parse(Out.str())["comparisons"][0]["measures"][5]["verdict"], "faster");
}

// Two runs a side can never be significant (the smallest p is 2/6), so the step from 60 to 70 ms
// leaves the exit code at 0 and only the environment lines matter.
TEST_F(CompareCommand, NamesWhatDiffersBetweenTheEnvironments) {
  const std::string bare = Write("bare.json", WithEnvironment(Result({60, 61}), nullptr));
  const std::string managed = Write("wm.json", WithEnvironment(Result({70, 71}), "Openbox"));
  const std::string old = Write("old.json", Result({60, 61}));
  EXPECT_EQ(Run({bare, managed}), 0);
  // The pattern takes any number of spaces between the columns, so their widths may change without
  // failing the test.
  EXPECT_THAT(Out.str(), testing::ContainsRegex("Environment: the results differ in\n +A +B\n"
                                                " +window manager +none +Openbox\n\n"));
  EXPECT_EQ(Run({bare, bare}), 0);
  EXPECT_THAT(Out.str(), HasSubstr("Environment: the same in every result (program version, "));
  // A result without a recorded environment can still be compared: the report says so, and the
  // exit code stays 0.
  EXPECT_EQ(Run({bare, old}), 0);
  EXPECT_THAT(Out.str(), HasSubstr("Environment: not recorded in B: cannot tell whether the "
                                   "environments differ.\n"));
}

// The times are the same on both sides, so any difference in the report comes from the marks.
// Marks are shown but do not change the exit code.
TEST_F(CompareCommand, FlagsWhatTheRunnerMarkedNotValid) {
  json disturbed = Result({60, 61, 62});
  disturbed["valid"] = false;
  // The json library makes a list of these two strings, not an object with a key and a value.
  disturbed["invalid_reasons"] = {"the spread is 40 %", "run 2 was disturbed"};
  disturbed["runs"][1]["valid"] = false;
  const std::string base = Write("base.json", Result({60, 61, 62}));
  const std::string path = Write("disturbed.json", disturbed);
  EXPECT_EQ(Run({base, path}), 0);
  // The path goes into the pattern unescaped, so its dots match any character. The line counts the
  // marked runs apart from the mark on the series.
  EXPECT_THAT(Out.str(), testing::ContainsRegex("B +" + path +
                                                " +3 runs +median score [0-9]+, precise [0-9]+, "
                                                "NOT VALID, 1 run not valid\n"));
  EXPECT_THAT(Out.str(), HasSubstr("  B: the runner marked this series not valid: the spread is "
                                   "40 %; run 2 was disturbed\n"));
}

TEST_F(CompareCommand, WritesTheSvgOrSaysWhyNot) {
  const std::string base = Write("base.json", Result({60, 61, 62}));
  const std::string svg = Directory + "/runs.svg";
  // A file may be compared with itself: the test needs a picture, not a difference.
  EXPECT_EQ(Run({base, base, "--svg", svg}), 0);
  std::ifstream file(svg);
  const std::string picture((std::istreambuf_iterator<char>(file)), {});
  EXPECT_THAT(picture, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  for (const char* panel : {"preparation (ms)", "tour (ms)", "total (ms)"})
    EXPECT_THAT(picture, HasSubstr(panel));
  // The closing tag at the very end shows that the picture was written out whole.
  EXPECT_THAT(picture, testing::EndsWith("</svg>\n"));
  const std::string nowhere = Directory + "/no/such/dir/runs.svg";
  // The comparison itself would pass, so the 1 comes from the picture that could not be written.
  EXPECT_EQ(Run({base, base, "--svg", nowhere}), 1);
  EXPECT_EQ(Err.str(), "kolmira-bench compare: " + nowhere +
                           ": cannot be written (No such file or directory)\n");
}

// Beyond a few hundred runs a side the picture shows quantiles, so that it
// stays small and renders (one dot per run made 89 MB at 100,000 runs,
// which rsvg-convert refused).
TEST_F(CompareCommand, TheSvgOfManyRunsStaysSmallAndRenders) {
  std::vector<double> many;
  // 7919 and 5000 have no common factor, so the 5000 times are all different, from 60 to 64.999
  // ms, in an order without a trend.
  for (int i = 0; i < 5000; ++i) many.push_back(60 + 0.001 * (i * 7919 % 5000));
  const std::string base = Write("many.json", Result(many));
  const std::string svg = Directory + "/many.svg";
  EXPECT_EQ(Run({base, base, "--svg", svg}), 0);
  std::ifstream file(svg);
  const std::string picture((std::istreambuf_iterator<char>(file)), {});
  // Less than 1 MiB.
  EXPECT_LT(picture.size(), 1u << 20);
  std::size_t circles = 0;
  for (auto at = picture.find("<circle"); at != std::string::npos;
       at = picture.find("<circle", at + 1))
    ++circles;
  // 3602 circles in all, where one for each run would make 60,002. The same file given twice still
  // counts as two results.
  EXPECT_EQ(circles, 2u + 2 * 6 * 300);  // the legend's two, 300 a result and panel
  const std::string png = Directory + "/many.png";
  // Needs rsvg-convert on the PATH; without it the shell's exit status is not 0 and the test
  // fails.
  EXPECT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + svg + "'").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
