// The results history's page without a browser (tests/browser opens it in
// one): text from outside escaped, long histories thinned, steps found past
// invalid and unknown series, series named by the store's ids, every score
// named as the one it is, the time axis in calendar periods, step labels
// kept apart, bad input refused, 1,000 series within 1 MB, and the file
// written whole or not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "HistoryFixture.h"
#include "app/history/HistoryReport.h"
#include "app/history/page/HistoryPage.h"
#include "app/history/page/PageLabels.h"
#include "app/history/page/PagePoints.h"
#include "app/history/page/PageText.h"
#include "app/history/page/PageTime.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "app/io/FileError.h"
#include "app/io/Markup.h"

namespace {

using History::TPageSeries;
using History::TPageValue;
using testing::HasSubstr;

// Marks an unknown median or a missing interval bound in the values below. NaN compares unequal
// even to itself, so a bound expected to be missing is checked with std::isnan, not EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An interval of 1 % to either side, so 1000 gives 990 to 1010.
TPageValue Around(double median) { return {median, median * 0.99, median * 1.01}; }

// A level of 1000, or 1100 from series `step` on, with a scatter of 0.5 %.
std::vector<TPageSeries> Levels(std::size_t count, std::size_t step, std::size_t phases = 0) {
  std::vector<TPageSeries> series(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double jitter = 1 + 0.005 * std::sin(double(i) * 2.4);
    series[i].Id = std::int64_t(100 + i);
    series[i].Score = Around((i >= step ? 1100 : 1000) * jitter);
    series[i].Phases.assign(phases, Around(300 * jitter));
  }
  return series;
}

// Keeps the order, so that value i still belongs to series i when both lists are passed together.
std::vector<TPageValue> Scores(const std::vector<TPageSeries>& series) {
  std::vector<TPageValue> values;
  for (const TPageSeries& s : series) values.push_back(s.Score);
  return values;
}

TEST(HistoryPageText, EscapesMarkupAndMakesControlsVisible) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"plain 1.0", "plain 1.0"},
      {"<b a=\"x\" b='y'>&amp;", "&lt;b a=&quot;x&quot; b=&#39;y&#39;&gt;&amp;amp;"},
      {"</title><script>", "&lt;/title&gt;&lt;script&gt;"},
      {"red\x1b[31m\nnext", "red\\x1b[31m\\nnext"},
      {"bad \xff utf-8", "bad \\xff utf-8"},
      {"caf\xc3\xa9 \xe3\x82\xab", "caf\xc3\xa9 \xe3\x82\xab"},
  };
  for (const auto& c : cases) EXPECT_EQ(App::MarkupText(c.In), c.Out) << c.In;
}

TEST(HistoryPagePoints, GroupsALongHistoryByItsValidMembers) {
  // The series only supply the valid flags here; the values are set by hand so that medians and
  // bounds can be worked out exactly.
  std::vector<TPageSeries> series = Levels(7, 99);
  std::vector<TPageValue> values = {{10, 9, 11},        {20, 18, 22}, {30, 29, 31},
                                    {kNaN, kNaN, kNaN}, {40, 39, 41}, {50, kNaN, kNaN},
                                    {60, 55, 65}};
  series[1].Valid = false;  // left out of its group's median
  series[6].Valid = false;  // left out beside the valid #6; alone, hollow
  // Six known values, at most three points: groups of two.
  const auto points = History::ChartPoints(values, series, 3);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].First, 0u);
  EXPECT_EQ(points[0].Last, 1u);
  EXPECT_EQ(points[0].Invalid, 1u);
  EXPECT_FALSE(points[0].Hollow);
  // The valid 10 alone; with the invalid 20 counted in, the median would be 15.
  EXPECT_EQ(points[0].Value.Median, 10);
  EXPECT_EQ(points[0].Value.Low, 9);
  EXPECT_EQ(points[0].Value.High, 11);
  // #3 and #5: #4 is unknown, so it is in no group.
  EXPECT_EQ(points[1].First, 2u);
  EXPECT_EQ(points[1].Last, 4u);
  // Halfway between 30 and 40, with the interval reaching from the lower bound of the one (29) to
  // the upper bound of the other (41).
  EXPECT_EQ(points[1].Value.Median, 35);
  EXPECT_EQ(points[1].Value.Low, 29);
  EXPECT_EQ(points[1].Value.High, 41);
  // #6 alone counts, and has no interval: neither has the group.
  EXPECT_EQ(points[2].First, 5u);
  EXPECT_EQ(points[2].Last, 6u);
  EXPECT_FALSE(points[2].Hollow);
  EXPECT_TRUE(std::isnan(points[2].Value.Low));
  EXPECT_EQ(points[2].Value.Median, 50);

  // With no valid member to go by, the point takes the invalid series' own value and is marked
  // hollow.
  const auto alone =
      History::ChartPoints({values.begin() + 6, values.end()}, {series.begin() + 6, series.end()});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone[0].Hollow);
  EXPECT_EQ(alone[0].Value.Median, 60);
  // 333 full groups and a last one holding a single series make 334.
  EXPECT_EQ(History::ChartPoints(Scores(Levels(1000, 500)), Levels(1000, 500)).size(), 334u)
      << "1,000 series in groups of three";
}

TEST(HistoryPagePoints, FindsStepsPastInvalidAndUnknownSeries) {
  std::vector<TPageSeries> series = Levels(30, 15);
  std::vector<TPageValue> values = Scores(series);
  // Wild invalid series, and unknown ones, before the step: not fitted.
  for (std::size_t i : {4u, 9u, 12u}) {
    series[i].Valid = false;
    values[i] = Around(1600);
  }
  // Three invalid and two unknown series leave 10 of the 15 before the step, so the step is the
  // 11th series fitted and has to be mapped back to index 15.
  values[6] = values[13] = {};
  const auto steps = History::SeriesSteps(values, series);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Index, 15u) << "the index among all series";
  EXPECT_NEAR(steps[0].ChangePercent, 10, 1);
  EXPECT_TRUE(History::SeriesSteps(Scores(Levels(30, 99)), Levels(30, 99)).empty());
}

// `phases` sets only the names. The series must bring as many phase values themselves, or the page
// is refused, which the tests below use on purpose.
History::TPageInput OneMachine(std::vector<TPageSeries> series, std::size_t phases) {
  History::TPageInput input;
  input.Generated = "now";
  for (std::size_t i = 0; i < phases; ++i) input.PhaseNames.push_back("phase" + std::to_string(i));
  History::TPageMachine machine;
  machine.Key = "k3y";
  machine.Series = std::move(series);
  input.Machines.push_back(machine);
  return input;
}

// Two machine keys whose series were stored in turn, so that no key's ids
// count 1, 2, 3: the page names each series by its id in the store, in its
// row, its points' tooltips and links, its step and the index.
TEST(HistoryPage, NamesEverySeriesByTheStoresId) {
  HistoryTest::TempDir dir;
  const std::string path = dir.File("history.db");
  std::map<std::string, std::vector<std::int64_t>> ids;  // by CPU, oldest first
  {
    History::TSqliteStore store(path, History::TAccess::Append);
    for (int i = 0; i < 16; ++i) {
      const std::string cpu = i % 2 ? "CPU B" : "CPU A";
      char time[32];
      std::snprintf(time, sizeof time, "2026-12-%02dT%02d:00:00Z", 1 + i / 4, i % 4 * 6);
      // Key A's score a quarter lower from its fifth series on.
      const double us = cpu == "CPU A" && i >= 8 ? 40000 : 30000;
      ids[cpu].push_back(store
                             .Append({HistoryTest::ResultOf(
                                 HistoryTest::NoisyReport(time, us, std::uint32_t(i), 12, cpu))})
                             .Id);
    }
  }
  History::TSqliteStore store(path, History::TAccess::Read);
  const History::TPageInput input = History::PageInputOf(store, "now");
  const std::string page = History::HistoryPageHtml(input);
  ASSERT_EQ(input.Machines.size(), 2u);
  for (const History::TPageMachine& machine : input.Machines) {
    const bool a = std::any_of(machine.Environment.begin(), machine.Environment.end(),
                               [](const auto& field) { return field.Value.find("CPU A") == 0; });
    const std::vector<std::int64_t>& stored = ids.at(a ? "CPU A" : "CPU B");
    ASSERT_EQ(machine.Series.size(), stored.size());
    for (std::size_t k = 0; k < stored.size(); ++k) {
      const std::string id = std::to_string(stored[k]);
      SCOPED_TRACE("series " + id);
      EXPECT_EQ(machine.Series[k].Id, stored[k]);
      EXPECT_NE(page.find("<tr id=\"series-" + id + "\"><td>" + id + "</td>"), std::string::npos);
      EXPECT_NE(page.find("<a href=\"#series-" + id + "\"><circle"), std::string::npos);
      EXPECT_NE(page.find("<title>#" + id + ", 2026-12-"), std::string::npos);
    }
  }
  // Key A's step starts at its fifth series, stored as id 9; the index
  // links each key's newest series.
  EXPECT_NE(page.find("<title>step at #9: "), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#series-15\">#15</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#series-16\">#16</a>"), std::string::npos);
}

// Every header, legend and tooltip that shows a score says which: the
// median of the runs' scores or the precise score, on the page and in the
// list.
TEST(HistoryPage, NamesWhichScoreEachFigureIs) {
  History::TPageInput input = OneMachine(Levels(30, 15, 1), 1);
  input.Machines[0].Series[3].MedianScore = 987;
  input.Fleet = History::TFleetTable{{"a", "b"},
                                     {{"k3y",
                                       "cpu",
                                       {{3, 1000, 990, 1010}, {3, 1100, 1090, 1110}},
                                       {{1.1, 0.01, "faster", true}}}}};
  const std::string page = History::HistoryPageHtml(input);
  std::vector<std::string> named;
  const std::regex score("<(th|h3|title)>([^<]*score[^<]*)</\\1>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), score);
       it != std::sregex_iterator(); ++it) {
    const std::string text = (*it)[2];
    named.push_back(text);
    EXPECT_TRUE(std::regex_search(text, std::regex("(median|precise) score"))) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("(^|[^a-z] )score"))) << text;
  }
  EXPECT_THAT(named, testing::IsSupersetOf({"median score", "precise score", "its precise score",
                                            "a precise score", "b precise score"}));
  EXPECT_NE(page.find("<td>987</td>"), std::string::npos) << "the median score, whole";

  HistoryTest::TempDir dir;
  const std::string store = dir.File("history.db");
  History::TSqliteStore(store, History::TAccess::Append).Append({HistoryTest::FullResult()});
  const HistoryTest::Output list = HistoryTest::RunHistory({}, store);
  ASSERT_EQ(list.Status, 0) << list.Err;
  EXPECT_THAT(list.Out, HasSubstr("median score  precise score 95 % interval"));
  EXPECT_THAT(list.Out, HasSubstr("\nmedian score: the median of the runs' scores"));
}

// The time axis in the calendar's periods, their step the shortest that
// cuts the span into at most the periods asked for, its text the period's
// own: hours, days, weeks, months, years.
TEST(HistoryPageTime, MarksTheAxisInCalendarPeriods) {
  EXPECT_EQ(History::UtcSeconds("2026-12-18T17:40:00Z"), 1797615600);
  EXPECT_EQ(History::UtcSeconds("2026-12-18 17:40"), 1797615600);
  EXPECT_EQ(History::UtcSeconds("2026-12-18T18:40:00.25+01:00"), 1797615600);
  EXPECT_EQ(History::UtcSeconds("1969-12-31T23:59:59Z"), -1);
  for (const char* bad : {"", "2026-12-18", "2026-13-01T00:00Z", "2026-02-30T00:00Z",
                          "2026-12-18T24:00Z", "2026-12-18T17:40:00 UTC", "yesterday"})
    EXPECT_EQ(History::UtcSeconds(bad), std::nullopt) << bad;
  EXPECT_EQ(History::MinuteText(1797615600), "2026-12-18 17:40");

  using TTicks = std::vector<std::pair<std::size_t, std::string>>;
  const auto ticks = [](const std::vector<std::string>& times) {
    TTicks marks;
    for (const History::TTimeTick& tick : History::TimeTicks(times, 8))
      marks.emplace_back(tick.Index, tick.Text);
    return marks;
  };
  EXPECT_EQ(ticks({"2026-12-18T08:10:00Z", "2026-12-18T08:50:00Z", "2026-12-18T09:05:00Z",
                   "not a time", "2026-12-18T11:30:00Z"}),
            (TTicks{{0, "12-18 08:00"}, {2, "12-18 09:00"}, {4, "12-18 11:00"}}));
  EXPECT_EQ(ticks({"2026-12-30T08:00:00Z", "2026-12-31T09:00:00Z", "2027-01-01T10:00:00Z",
                   "2027-01-01T11:00:00Z", "2027-01-04T12:00:00Z"}),
            (TTicks{{0, "2026-12-30"}, {1, "2026-12-31"}, {2, "2027-01-01"}, {4, "2027-01-04"}}));
  EXPECT_EQ(ticks({"2026-11-02T08:00:00Z", "2026-11-20T08:00:00Z", "2026-12-18T08:00:00Z"}),
            (TTicks{{0, "2026-11-02"}, {1, "2026-11-16"}, {2, "2026-12-14"}}))
      << "weeks from their Mondays";
  EXPECT_EQ(ticks({"2026-01-15T08:00:00Z", "2026-03-01T08:00:00Z", "2026-03-31T08:00:00Z",
                   "2026-12-18T08:00:00Z"}),
            (TTicks{{0, "2026-01"}, {1, "2026-03"}, {3, "2026-11"}}))
      << "two months, from January";
  EXPECT_EQ(ticks({"2019-05-01T00:00:00Z", "2026-12-18T08:00:00Z"}),
            (TTicks{{0, "2019"}, {1, "2026"}}));
  EXPECT_EQ(ticks({"no time", ""}), TTicks{});
}

// Step labels in the first row with room; one with room in no row is
// left for the list under the chart, and the page names every step.
TEST(HistoryPageLabels, KeepsLabelsApartOrListsThemUnder) {
  const std::vector<History::TLabelBox> boxes{{100, 50}, {130, 50}, {150, 50}, {215, 50}, {40, 50}};
  EXPECT_EQ(History::LabelRows(boxes, 2, 6),
            (std::vector<std::size_t>{0, 1, History::kNoRow, 0, 0}));
  EXPECT_GE(History::TextWidth("+20.0 %", 11), 51.0) << "DejaVu Sans Bold draws it 51 px wide";

  // A step every 4 series, 60 of them: far more changes than room above the
  // chart.
  std::vector<TPageSeries> series = Levels(240, 999);
  for (std::size_t i = 0; i < series.size(); ++i) series[i].Score = Around(i / 4 % 2 ? 1300 : 1000);
  const std::string page = History::HistoryPageHtml(OneMachine(series, 0));
  std::size_t marked = 0;
  for (std::size_t at = page.find("<g class=\"step\">"); at != std::string::npos;
       at = page.find("<g class=\"step\">", at + 1))
    ++marked;
  EXPECT_GT(marked, 40u);
  const std::regex label("<g class=\"step\"><line[^>]*/><text");
  const auto labelled = std::size_t(
      std::distance(std::sregex_iterator(page.begin(), page.end(), label), std::sregex_iterator()));
  const std::size_t under = page.find("<p class=\"steps\">");
  ASSERT_NE(under, std::string::npos);
  const std::string list = page.substr(under, page.find("</p>", under) - under);
  const auto unlabelled = std::size_t(std::count(list.begin(), list.end(), '#'));
  EXPECT_GT(labelled, 10u);
  EXPECT_EQ(labelled + unlabelled, marked) << "each step labelled above or listed under";
}

TEST(HistoryPage, RefusesSeriesThatDoNotFitTheirMachine) {
  History::TPageInput phases = OneMachine(Levels(5, 99, 2), 2);
  phases.Machines[0].Series[3].Phases.pop_back();
  History::TPageInput change = OneMachine(Levels(5, 99, 2), 2);
  change.Machines[0].Changes = {{5, {{"kernel", "a", "b"}}}};
  for (const auto& [input, words] :
       {std::pair{phases, "k3y, series 103: 1 phase values for 2 phases"},
        std::pair{change, "k3y: an environment change at series #6 of 5"}}) {
    try {
      History::HistoryPageHtml(input);
      ADD_FAILURE() << "accepted: " << words;
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(words));
    }
  }
}

// 1,000 series as one machine key (drawn in groups) and as four of 250
// (every series drawn).
TEST(HistoryPage, FetchesNothingAndKeepsAThousandSeriesUnderAMegabyte) {
  for (std::size_t machines : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(machines) + " machine keys");
    const std::size_t count = 1000 / machines;
    History::TPageInput input = OneMachine({}, 5);
    input.Machines.clear();
    for (std::size_t m = 0; m < machines; ++m) {
      std::vector<TPageSeries> series = Levels(count, count * 3 / 5, 5);
      for (std::size_t i = 0; i < series.size(); ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "%08zx-4a1b-4c2d-8e3f-%012zx", m, i * 7919);
        series[i].Id = std::int64_t(i * machines + m + 1);
        series[i].Uuid = id;
        series[i].Time = "2026-12-19T04:00:00Z";
        series[i].Label = "mesa 24." + std::to_string(i / 50);
        series[i].Runs = 10;
        series[i].Valid = i % 13 != 0;
        if (!series[i].Valid) series[i].Reasons = {"the window was covered at the start"};
      }
      History::TPageMachine machine;
      machine.Key = "k3y" + std::to_string(m);
      machine.Environment = {{"cpu", "Example CPU @ 3.0GHz, 8"}, {"screen", "1920x1080x24"}};
      machine.Series = series;
      machine.Changes = {{count / 3, {{"kernel", "6.1.0-27-amd64", "6.1.0-28-amd64"}}}};
      input.Machines.push_back(machine);
    }
    const std::string page = History::HistoryPageHtml(input);
    EXPECT_LT(page.size(), 1000000u);
    // (find, not a matcher: a failure must not print a megabyte)
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    for (const char* fetch : {"src=", "url(", "@import", "<script", "<link"})
      EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    EXPECT_FALSE(std::regex_search(page, std::regex("href=\"[^#]"))) << "links within the page";
    EXPECT_NE(page.find("<g class=\"step\">"), std::string::npos) << "the step, marked";
  }
}

TEST(HistoryPage, WritesThePageWholeOrNotAtAll) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kolmira-page-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "history.html").string();
  History::WriteHistoryPage(path, OneMachine(Levels(4, 99, 1), 1));
  std::stringstream written;
  written << std::ifstream(path).rdbuf();
  // Comparing with a second rendering works because the input's time of generation is the fixed
  // text "now".
  EXPECT_EQ(written.str(), History::HistoryPageHtml(OneMachine(Levels(4, 99, 1), 1)));

  // One phase value for two names: the input is refused, and the page written before must survive
  // the failed call.
  History::TPageInput bad = OneMachine(Levels(4, 99, 1), 2);
  EXPECT_THROW(History::WriteHistoryPage(path, bad), std::invalid_argument);
  std::stringstream kept;
  kept << std::ifstream(path).rdbuf();
  EXPECT_EQ(kept.str(), written.str());
  // The missing parent directory is not created, and the failure comes as a file error, unlike the
  // std::invalid_argument for bad input.
  EXPECT_THROW(
      History::WriteHistoryPage((dir / "missing" / "page.html").string(), OneMachine({}, 0)),
      App::TFileError);
  std::filesystem::remove_all(dir);
}

}  // namespace
