// The result reader on documents shaped other than the runner writes them:
// values of the wrong kind where a run or its phases should be, keys given
// twice (the last counts, as for any JSON object), and values the reader
// skips, which must neither count nor hide where a bad number is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/compare/ResultFile.h"

namespace {

using Runner::Compare::ParseResult;
using Runner::Compare::TResult;
using Runner::Compare::TResultError;

// A run of 60 ms; `extra` is spliced in as its first fields.
std::string RunText(const std::string& extra = "") {
  return "{" + extra +
         R"("elapsed_us": 60000, "phases_us": {"preparation": 10, "ellipses": 20000,)"
         R"( "rectangles": 20000, "lines": 10000, "tour": 9990}})";
}

std::string Document(const std::string& runs, const std::string& rest = "") {
  return R"({"program": "kolmira-bench", )" + rest + R"("runs": [)" + runs + "]}";
}

std::string ErrorOf(const std::string& text) {
  try {
    ParseResult("r.json", text);
  } catch (const TResultError& error) {
    return error.what();
  }
  return "(read)";
}

TEST(CompareReader, RefusesRunsAndPhasesOfTheWrongKind) {
  struct TCase {
    std::string Text;
    const char* Message;
  };
  const std::vector<TCase> cases{
      {Document(RunText() + ", 7"), "r.json: run 2: not an object"},
      {Document(RunText() + R"(, [{"elapsed_us": 1}])"), "r.json: run 2: not an object"},
      {Document(RunText() + R"(, {"elapsed_us": 60000, "phases_us": [1, 2]})"),
       "r.json: run 2: field \"phases_us\" is not an object"},
      {Document(RunText() + ", " + RunText() + R"(, {"phases_us": {}, "elapsed_us": {"us": 1}})"),
       "r.json: run 3: field \"elapsed_us\" is not a number"},
      {Document(RunText() + ", " + RunText(R"("phases_us": {"tour": 1}, )") + "," + RunText() +
                R"(, {"elapsed_us": 60000, "phases_us": {}})"),
       "r.json: run 4: phases_us: field \"preparation\" is missing"},
      // The last "phases_us" counts: a number after the object is not one.
      {Document(RunText() + ", " + RunText().substr(0, RunText().size() - 1) +
                R"(, "phases_us": 7})"),
       "r.json: run 2: field \"phases_us\" is not an object"},
      {Document(RunText() + ", " + RunText().substr(0, RunText().size() - 1) +
                R"(, "phases_us": {"tour": 9990}})"),
       "r.json: run 2: phases_us: field \"preparation\" is missing"},
      // A bad number in a value the reader skips is still named by its path.
      {Document(RunText() + ", " + RunText(R"("x": {"y": [1e999]}, )")),
       "r.json: field \"runs[].x.y[]\" is out of range (1e999)"},
      {Document(RunText() + ", " + RunText(), R"("environment": {"runs": [1e999]}, )"),
       "r.json: field \"environment.runs[]\" is out of range (1e999)"},
  };
  for (const TCase& bad : cases) EXPECT_EQ(ErrorOf(bad.Text), bad.Message) << bad.Text;
}

TEST(CompareReader, TakesTheLastOfAKeyGivenTwiceAndSkipsWhatItDoesNotRead) {
  // The first "phases_us" and "elapsed_us" are replaced; "valid": 0 is not
  // false; lists of runs elsewhere are not runs.
  const std::string twice = RunText(R"("phases_us": 5, "elapsed_us": 1, "valid": false, )") + ", " +
                            RunText(R"("valid": 0, "phases_us": {"tour": 1e300}, )") + ", " +
                            RunText(R"("valid": false, "score": "high", "phases": [[[]]], )");
  const TResult result = ParseResult(
      "r.json", Document(twice, R"("environment": {"runs": [1, 2, 3], "kernel": "6.1"}, )"
                                R"("extra": {"runs": [{"elapsed_us": -1}]}, )"));
  ASSERT_EQ(result.Measures.back().Name, "total");
  EXPECT_EQ(result.Measures.back().Ms, (std::vector<double>{60, 60, 60}));
  EXPECT_EQ(result.Measures.front().Ms, (std::vector<double>{0.01, 0.01, 0.01}));
  EXPECT_EQ(result.InvalidRuns, 2u);
  EXPECT_FALSE(result.MedianScore.has_value());
}

// The summary's CPU split is read per phase and for the run; a part that is
// null or missing is not known, one of another kind is named.
TEST(CompareReader, ReadsTheSummarysCpuSplitAndNamesABadPart) {
  const std::string runs = RunText() + ", " + RunText();
  const TResult result = ParseResult(
      "r.json", Document(runs, R"("summary": {"cpu_us": {"client": 900, "x_server": 3000, )"
                               R"("window_manager": null, "left": -5}, "phases_cpu_us": )"
                               R"({"lines": {"client": 1, "x_server": 2}, "tour": 7}}, )"));
  EXPECT_EQ(result.Split[Model::kPhaseCount], (Model::TCpuSplit{900, 3000, std::nullopt, -5}));
  EXPECT_EQ(result.Split[3], (Model::TCpuSplit{1, 2, std::nullopt, std::nullopt}));
  EXPECT_EQ(result.Split[4], Model::TCpuSplit{});
  EXPECT_EQ(result.Split[0], Model::TCpuSplit{}) << "a phase the file lacks";
  EXPECT_EQ(ParseResult("r.json", Document(runs)).Split[3], Model::TCpuSplit{}) << "older file";

  EXPECT_EQ(ErrorOf(Document(runs, R"("summary": {"phases_cpu_us": {"lines": {"left": 1.5}}}, )")),
            "r.json: summary.phases_cpu_us.lines.left is 1.5, not a whole number of "
            "microseconds or null");
}

}  // namespace
