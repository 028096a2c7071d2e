// The results history's page without a browser (tests/browser opens it in
// one): text from outside escaped, long histories thinned, steps found past
// invalid and unknown series, bad input refused, 1,000 series within 1 MB,
// and the file written whole or not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/history/page/HistoryPage.h"
#include "app/history/page/PagePoints.h"
#include "app/history/page/PageText.h"
#include "app/io/FileError.h"
#include "app/io/Markup.h"

namespace {

using History::TPageSeries;
using History::TPageValue;
using testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TPageValue Around(double median) { return {median, median * 0.99, median * 1.01}; }

// A level of 1000, or 1100 from series `step` on, with a scatter of 0.5 %.
std::vector<TPageSeries> Levels(std::size_t count, std::size_t step, std::size_t phases = 0) {
  std::vector<TPageSeries> series(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double jitter = 1 + 0.005 * std::sin(double(i) * 2.4);
    series[i].Id = "s" + std::to_string(i);
    series[i].Score = Around((i >= step ? 1100 : 1000) * jitter);
    series[i].Phases.assign(phases, Around(300 * jitter));
  }
  return series;
}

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
  EXPECT_EQ(points[0].Value.Median, 10);
  EXPECT_EQ(points[0].Value.Low, 9);
  EXPECT_EQ(points[0].Value.High, 11);
  // #3 and #5: #4 is unknown, so it is in no group.
  EXPECT_EQ(points[1].First, 2u);
  EXPECT_EQ(points[1].Last, 4u);
  EXPECT_EQ(points[1].Value.Median, 35);
  EXPECT_EQ(points[1].Value.Low, 29);
  EXPECT_EQ(points[1].Value.High, 41);
  // #6 alone counts, and has no interval: neither has the group.
  EXPECT_EQ(points[2].First, 5u);
  EXPECT_EQ(points[2].Last, 6u);
  EXPECT_FALSE(points[2].Hollow);
  EXPECT_TRUE(std::isnan(points[2].Value.Low));
  EXPECT_EQ(points[2].Value.Median, 50);

  const auto alone =
      History::ChartPoints({values.begin() + 6, values.end()}, {series.begin() + 6, series.end()});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(alone[0].Hollow);
  EXPECT_EQ(alone[0].Value.Median, 60);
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
  values[6] = values[13] = {};
  const auto steps = History::SeriesSteps(values, series);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Index, 15u) << "the index among all series";
  EXPECT_NEAR(steps[0].ChangePercent, 10, 1);
  EXPECT_TRUE(History::SeriesSteps(Scores(Levels(30, 99)), Levels(30, 99)).empty());
}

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

TEST(HistoryPage, RefusesSeriesThatDoNotFitTheirMachine) {
  History::TPageInput phases = OneMachine(Levels(5, 99, 2), 2);
  phases.Machines[0].Series[3].Phases.pop_back();
  History::TPageInput change = OneMachine(Levels(5, 99, 2), 2);
  change.Machines[0].Changes = {{5, {{"kernel", "a", "b"}}}};
  for (const auto& [input, words] :
       {std::pair{phases, "k3y, series s3: 1 phase values for 2 phases"},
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
        series[i].Id = id;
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
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kolmira-page-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "history.html").string();
  History::WriteHistoryPage(path, OneMachine(Levels(4, 99, 1), 1));
  std::stringstream written;
  written << std::ifstream(path).rdbuf();
  EXPECT_EQ(written.str(), History::HistoryPageHtml(OneMachine(Levels(4, 99, 1), 1)));

  History::TPageInput bad = OneMachine(Levels(4, 99, 1), 2);
  EXPECT_THROW(History::WriteHistoryPage(path, bad), std::invalid_argument);
  std::stringstream kept;
  kept << std::ifstream(path).rdbuf();
  EXPECT_EQ(kept.str(), written.str());
  EXPECT_THROW(
      History::WriteHistoryPage((dir / "missing" / "page.html").string(), OneMachine({}, 0)),
      App::TFileError);
  std::filesystem::remove_all(dir);
}

}  // namespace
