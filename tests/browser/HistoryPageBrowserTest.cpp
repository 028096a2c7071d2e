// The results history's page in real headless Chromium: its charts are
// drawn (chart colours in the screenshot, the expected elements in the DOM
// the browser built), text from outside stays text, and the browser says
// nothing about the page. A control run shows each of these checks fails
// on a page that breaks it. What only the browser knows (where it drew a
// text, what a link scrolls to) a script measures that the test adds to a
// copy of the page, whose policy it lets run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Browser.h"
#include "app/history/page/HistoryPage.h"

namespace {

using namespace BrowserTest;

// The page's point fill, band fill and step colour (HistoryPage.cpp).
const std::vector<TRgb> kChartColours{{0x1f, 0x5f, 0xa8}, {0xbc, 0xd4, 0xee}, {0xc0, 0x39, 0x2b}};

const std::string kHostile =
    "</title></circle></svg><script>console.error(\"not escaped\")</script><img src=x>\x1b[31m";

// Run-to-run scatter of about 1 %, the same on every run.
double Jitter(std::size_t i) {
  constexpr double kOffsets[] = {0, 0.008, -0.006, 0.003, -0.009, 0.005, -0.002};
  return 1 + kOffsets[i % 7];
}

History::TPageValue Value(double level, std::size_t i) {
  const double median = level * Jitter(i);
  return {median, median * 0.99, median * 1.01};
}

// Machine A: 30 series, the score 20 % up and ellipses 20 % faster from
// #16, #8 and #23 invalid, labels from #11 and #21 (the second hostile), a
// kernel change at #13. Machine B: 8 plain series.
History::TPageInput Fixture() {
  History::TPageInput input;
  input.Generated = "2026-12-19T04:00:00Z";
  input.PhaseNames = {"ellipses", "rectangles", "lines", "tour"};
  History::TPageMachine a;
  a.Key = "a1b2c3" + kHostile;
  a.Environment = {{"cpu", "Example CPU, 8"}, {"window manager", kHostile}};
  for (std::size_t i = 0; i < 30; ++i) {
    History::TPageSeries s;
    s.Id = std::int64_t(2 * i + 1);  // the two keys' series interleaved, as a store holds them
    s.Uuid = "series-a-" + std::to_string(i);
    s.Time = "2026-12-" + std::to_string(10 + i % 9) + "T10:00:00Z";
    s.Label = i < 10 ? "" : i < 20 ? "driver 1.0" : kHostile;
    s.Valid = i != 7 && i != 22;
    if (!s.Valid) s.Reasons = {kHostile};
    s.Runs = 10;
    const bool after = i >= 15;
    s.Score = Value(after ? 1200 : 1000, i);
    s.Phases = {Value(after ? 250 : 300, i), Value(280, i + 3), Value(240, i + 1),
                Value(120, i + 5)};
    a.Series.push_back(s);
  }
  a.Changes = {{12, {{"kernel", "6.1.0-27", kHostile}}}};
  History::TPageMachine b;
  b.Key = "d4e5f6";
  for (std::size_t i = 0; i < 8; ++i) {
    History::TPageSeries s;
    s.Id = std::int64_t(2 * i + 2);
    s.Uuid = "series-b-" + std::to_string(i);
    s.Time = "2026-12-0" + std::to_string(1 + i) + "T09:00:00Z";
    s.Runs = 5;
    s.Score = Value(900, i);
    s.Phases = {Value(330, i), Value(300, i), Value(260, i), Value(130, i)};
    b.Series.push_back(s);
  }
  input.Machines = {a, b};
  return input;
}

// The chart elements of the DOM, one string each.
std::vector<std::string> Charts(const std::string& dom) {
  std::vector<std::string> charts;
  for (std::size_t at = dom.find("<svg class=\"chart\""); at != std::string::npos;
       at = dom.find("<svg class=\"chart\"", at + 1))
    charts.push_back(dom.substr(at, dom.find("</svg>", at) - at));
  return charts;
}

struct TExpectedChart {
  std::size_t Filled, Hollow, Steps, Changes, Tags;
};

class HistoryPageBrowser : public testing::Test {
 protected:
  void SetUp() override {
    const auto chromium = FindChromium();
    if (!chromium)
      GTEST_SKIP() << "chromium is not installed (Debian package chromium): the history page "
                      "is not checked in a browser";
    Chromium_ = *chromium;
  }

  TBrowserRun Open(const std::string& html, int height) {
    const std::string page = Dir_.Path() + "/page.html";
    std::ofstream(page, std::ios::binary) << html;
    return OpenPage(Chromium_, page, Dir_.Path(), 1100, height);
  }

  std::string Chromium_;
  TTempDir Dir_;
};

TEST_F(HistoryPageBrowser, DrawsEveryChartAndLogsNothing) {
  const std::string page = Dir_.Path() + "/history.html";
  History::WriteHistoryPage(page, Fixture());
  const TBrowserRun run = OpenPage(Chromium_, page, Dir_.Path(), 1100, 2000);
  ASSERT_EQ(run.Status, 0) << run.Log;
  EXPECT_EQ(run.PageMessages, std::vector<std::string>{});

  // Machine A's score, then its four phases (only ellipses has the step;
  // only the score shows the labels), then machine B's five charts.
  const std::vector<TExpectedChart> expected{
      {28, 2, 1, 1, 2}, {28, 2, 1, 1, 0}, {28, 2, 0, 1, 0}, {28, 2, 0, 1, 0}, {28, 2, 0, 1, 0},
      {8, 0, 0, 0, 0},  {8, 0, 0, 0, 0},  {8, 0, 0, 0, 0},  {8, 0, 0, 0, 0},  {8, 0, 0, 0, 0}};
  const std::vector<std::string> charts = Charts(run.Dom);
  ASSERT_EQ(charts.size(), expected.size()) << run.Dom.substr(0, 2000);
  for (std::size_t i = 0; i < charts.size(); ++i) {
    SCOPED_TRACE("chart " + std::to_string(i + 1));
    EXPECT_EQ(Occurrences(charts[i], "<circle class=\"pt\""), expected[i].Filled);
    EXPECT_EQ(Occurrences(charts[i], "<circle class=\"pt hollow\""), expected[i].Hollow);
    EXPECT_EQ(Occurrences(charts[i], "<g class=\"step\""), expected[i].Steps);
    EXPECT_EQ(Occurrences(charts[i], "<g class=\"env\""), expected[i].Changes);
    EXPECT_EQ(Occurrences(charts[i], "<g class=\"tag\""), expected[i].Tags);
  }
  EXPECT_NE(charts[0].find("+20.0 %"), std::string::npos) << "the score's step, labelled";
  EXPECT_NE(charts[1].find("-16.7 %"), std::string::npos) << "ellipses' step, labelled";
  // One table row per series (each with its id's cell), a link to each
  // machine key; the hostile texts stayed text.
  EXPECT_EQ(Occurrences(run.Dom, "<td>series-a-"), 30u);
  EXPECT_EQ(Occurrences(run.Dom, "<td>series-b-"), 8u);
  EXPECT_EQ(Occurrences(run.Dom, "<a href=\"#machine-"), 2u);
  EXPECT_EQ(Occurrences(run.Dom, "\" class=\"invalid\"><td>"), 2u);
  EXPECT_EQ(Occurrences(run.Dom, "<script"), 0u);
  EXPECT_EQ(Occurrences(run.Dom, "<img"), 0u);
  EXPECT_NE(run.Dom.find("&lt;script&gt;console.error"), std::string::npos);
  EXPECT_NE(run.Dom.find("\\x1b[31m"), std::string::npos);

  const std::vector<std::size_t> pixels = CountColours(run.Screenshot, kChartColours);
  EXPECT_GT(pixels[0], 1000u) << "points";
  EXPECT_GT(pixels[1], 20000u) << "interval bands";
  EXPECT_GT(pixels[2], 50u) << "steps";
}

// 23 machine keys under two labels (the second hostile): key 5 has no
// series of the second, key 9's first has no interval.
History::TFleetTable FleetFixture() {
  History::TFleetTable table;
  table.Labels = {"mesa 24.0", kHostile};
  for (std::size_t k = 0; k < 23; ++k) {
    History::TFleetRow row;
    row.Key = "key" + std::to_string(k);
    row.Description = "CPU " + std::to_string(k) + " x8";
    const double level = 1000 + 40 * double(k % 7);
    History::TFleetSide a{20, level, level * 0.98, level * 1.02};
    if (k == 9) a.Low = a.High = std::nan("");
    History::TFleetSide b{6, level * 1.05, level * 1.03, level * 1.07};
    History::TFleetVersus versus{1.05, 0.001, "faster", true};
    if (k == 5) {
      b = {};
      versus = {};
    }
    row.Sides = {a, b};
    row.Versus = {versus};
    table.Rows.push_back(row);
  }
  return table;
}

TEST_F(HistoryPageBrowser, DrawsTheLabelsSideBySideAsGroupedBars) {
  History::TPageInput input = Fixture();
  input.Fleet = FleetFixture();
  const TBrowserRun run = Open(History::HistoryPageHtml(input), 1400);
  ASSERT_EQ(run.Status, 0) << run.Log;
  EXPECT_EQ(run.PageMessages, std::vector<std::string>{});

  // Two charts: the first 20 keys, then 3; a bar per key and label with
  // series, a whisker per bar with an interval.
  std::vector<std::string> charts;
  for (std::size_t at = run.Dom.find("<svg class=\"fleet-chart\""); at != std::string::npos;
       at = run.Dom.find("<svg class=\"fleet-chart\"", at + 1))
    charts.push_back(run.Dom.substr(at, run.Dom.find("</svg>", at) - at));
  ASSERT_EQ(charts.size(), 2u);
  const struct {
    std::size_t First, Second, Whiskers, Keys;
  } expected[] = {{20, 19, 38, 20}, {3, 3, 6, 3}};
  for (std::size_t i = 0; i < charts.size(); ++i) {
    SCOPED_TRACE("fleet chart " + std::to_string(i + 1));
    EXPECT_EQ(Occurrences(charts[i], "<rect class=\"bar l0\""), expected[i].First);
    EXPECT_EQ(Occurrences(charts[i], "<rect class=\"bar l1\""), expected[i].Second);
    EXPECT_EQ(Occurrences(charts[i], "<path class=\"whisker\""), expected[i].Whiskers);
    EXPECT_EQ(Occurrences(charts[i], "<text class=\"key\""), expected[i].Keys);
  }
  EXPECT_EQ(Occurrences(run.Dom, "<tr class=\"fleet-row\""), 23u);
  EXPECT_EQ(Occurrences(run.Dom, "<span class=\"swatch l"), 2u);
  EXPECT_EQ(Occurrences(run.Dom, "<td class=\"significant\">faster"), 22u);
  // The history's own charts are all still there, and the hostile label
  // stayed text.
  EXPECT_EQ(Charts(run.Dom).size(), 10u);
  EXPECT_EQ(Occurrences(run.Dom, "<script"), 0u);
  EXPECT_EQ(Occurrences(run.Dom, "<img"), 0u);

  const std::vector<std::size_t> pixels =
      CountColours(run.Screenshot, {{0x3b, 0x7d, 0xd8}, {0xf0, 0xa0, 0x30}});
  EXPECT_GT(pixels[0], 5000u) << "the first label's bars";
  EXPECT_GT(pixels[1], 5000u) << "the second label's bars";
}

// Measures the page in the browser: the step labels' boxes, the time
// axis's texts, every point's link and, followed, the first point's link
// of the chart `follow`; the figures as JSON in <pre id="measured">.
constexpr const char* kMeasure = R"(<script>
const boxes = [...document.querySelectorAll('svg.chart g.step text')].map(t => t.getBoundingClientRect());
let overlaps = 0;
for (let i = 0; i < boxes.length; ++i)
  for (let j = i + 1; j < boxes.length; ++j) {
    const a = boxes[i], b = boxes[j];
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) ++overlaps;
  }
const links = [...document.querySelectorAll('svg.chart a')];
const broken = links.filter(a => {
  const row = document.getElementById(a.getAttribute('href').slice(1));
  return !row || row.tagName !== 'TR';
}).length;
const followed = links[FOLLOW];
followed.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
const target = document.querySelector(':target');
const r = target ? target.getBoundingClientRect() : null;
const out = {steps: document.querySelectorAll('svg.chart g.step').length, labels: boxes.length, overlaps: overlaps, links: links.length, broken: broken,
  ticks: [...document.querySelector('svg.chart').querySelectorAll('g.time text')].map(t => t.textContent),
  title: followed.querySelector('title').textContent,
  target: target ? target.id : '', firstCell: target ? target.cells[0].textContent : '',
  inView: r !== null && r.top > -1 && r.bottom < innerHeight + 1, scrolled: scrollY};
const pre = document.createElement('pre');
pre.id = 'measured';
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script>)";

// One machine key of `count` series, a day apart from 2026-10-01, its
// precise score a step of 30 % up or down at each series of `steps`.
History::TPageInput Steps(std::size_t count, const std::vector<std::size_t>& steps) {
  History::TPageInput input;
  input.Generated = "2027-01-05T00:00:00Z";
  input.PhaseNames = {"ellipses"};
  History::TPageMachine machine;
  machine.Key = "57e95000";
  bool high = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::find(steps.begin(), steps.end(), i) != steps.end()) high = !high;
    History::TPageSeries s;
    s.Id = std::int64_t(3 * i + 7);
    using namespace std::chrono;
    const year_month_day date{sys_days{2026y / October / 1} + days{i}};
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02u-%02uT12:00:00Z", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()));
    s.Time = time;
    s.Runs = 10;
    s.Score = Value(high ? 1300 : 1000, i);
    s.Phases = {Value(300, i)};
    machine.Series.push_back(s);
  }
  input.Machines = {machine};
  return input;
}

nlohmann::json Measure(const std::string& html, std::size_t follow,
                       const std::function<TBrowserRun(const std::string&)>& open) {
  std::string page = html;
  const std::string policy = "style-src 'unsafe-inline'";
  page.replace(page.find(policy), policy.size(), policy + "; script-src 'unsafe-inline'");
  std::string script = kMeasure;
  script.replace(script.find("FOLLOW"), 6, std::to_string(follow));
  page.replace(page.rfind("</body>"), 7, script + "</body>");
  const TBrowserRun run = open(page);
  EXPECT_EQ(run.Status, 0) << run.Log;
  EXPECT_EQ(run.PageMessages, std::vector<std::string>{});
  std::smatch found;
  if (!std::regex_search(run.Dom, found, std::regex("<pre id=\"measured\">(.*)</pre>"))) {
    ADD_FAILURE() << "nothing measured: " << run.Log;
    return nlohmann::json::object();
  }
  std::string text = found[1];
  for (const auto& [entity, character] :
       {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
      text.replace(at, entity.size(), character);
  return nlohmann::json::parse(text);
}

// Steps 3 and 4 series apart (18 and 23 px) on 150 series: one row of labels would cover
// each other; two rows and the list under the chart keep every box apart.
// A point's link scrolls its series' row into view and makes it the
// target; the time axis is marked in months.
TEST_F(HistoryPageBrowser, KeepsStepLabelsApartAndLinksEachPointToItsRow) {
  std::vector<std::size_t> steps;
  for (std::size_t at = 10, gap = 3; at < 140; at += gap, gap = 7 - gap) steps.push_back(at);
  const History::TPageInput input = Steps(150, steps);
  const auto open = [this](const std::string& html) { return Open(html, 900); };
  const nlohmann::json measured = Measure(History::HistoryPageHtml(input), 40, open);
  ASSERT_TRUE(measured.contains("labels")) << measured.dump();
  EXPECT_GT(measured["labels"].get<int>(), 10) << measured.dump();
  EXPECT_LT(measured["labels"], measured["steps"]) << "some listed under the chart";
  EXPECT_EQ(measured["overlaps"], 0) << measured.dump();

  EXPECT_EQ(measured["links"], 150) << "a link on each point of the precise score";
  EXPECT_EQ(measured["broken"], 0);
  const History::TPageSeries& point = input.Machines[0].Series[40];
  const std::string id = std::to_string(point.Id);
  EXPECT_EQ(measured["title"].get<std::string>().rfind(
                "#" + id + ", 2026-11-10 12:00, precise score ", 0),
            0u)
      << measured["title"];
  EXPECT_EQ(measured["target"], "series-" + id);
  EXPECT_EQ(measured["firstCell"], id);
  EXPECT_EQ(measured["inView"], true) << measured.dump();
  EXPECT_GT(measured["scrolled"].get<double>(), 500);

  EXPECT_EQ(measured["ticks"],
            (nlohmann::json{"2026-10", "2026-11", "2026-12", "2027-01", "2027-02"}));
}

// The checks above on pages that break them: each one must see it.
TEST_F(HistoryPageBrowser, ChecksSeeABlankPageAFetchAndAScript) {
  const TBrowserRun blank = Open("<!DOCTYPE html><title>x</title><p>no charts</p>", 600);
  ASSERT_EQ(blank.Status, 0) << blank.Log;
  EXPECT_EQ(blank.PageMessages, std::vector<std::string>{});
  EXPECT_EQ(Charts(blank.Dom).size(), 0u);
  EXPECT_EQ(CountColours(blank.Screenshot, kChartColours), std::vector<std::size_t>(3, 0));

  std::string fetching = History::HistoryPageHtml(Fixture());
  fetching.replace(fetching.find("<body>"), 6, "<body><img src=\"http://127.0.0.1:9/x.png\">");
  EXPECT_EQ(Open(fetching, 600).PageMessages.size(), 1u) << "the fetch the policy blocked";

  const TBrowserRun script =
      Open("<!DOCTYPE html><title>x</title><script>console.error('x')</script>", 600);
  EXPECT_EQ(script.PageMessages.size(), 1u) << script.Log;
}

}  // namespace
