// `kolmira-bench history` and its commands on a store of the test's own:
// import stores a file once, export --json gives every field of each file
// back, show prints a series as the runner did, and every fault ends with
// one line naming what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "HistoryFixture.h"
#include "app/history/HistoryCommand.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"

namespace {

using HistoryTest::FullReport;
using HistoryTest::FullResult;
using HistoryTest::Output;
using nlohmann::json;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Drives the history command through its arguments and checks the exit status, standard output and
// standard error that come back. A test writes results as JSON files into Dir, imports them
// through Run, then reads the store back with further commands, so storing and reading are checked
// together. GoogleTest builds a new fixture for each test, so each starts with a directory and
// store path of its own, and the ids it expects count from 1 in the order of its imports. Run
// reads Store at every call, which lets a test switch to another store halfway by assigning a new
// path.
class HistoryCommand : public ::testing::Test {
 protected:
  Output Run(const std::vector<std::string>& arguments, bool withStore = true) {
    return HistoryTest::RunHistory(arguments, withStore ? Store : std::string());
  }

  std::string Write(const std::string& name, const json& result) {
    return HistoryTest::WriteResult(Dir, name, result);
  }

  // Must stay declared before Store: members are initialised in declaration order, and Store's
  // initialiser calls Dir.File.
  HistoryTest::TempDir Dir;
  std::string Store = Dir.File("history.db");
};

TEST_F(HistoryCommand, ImportsAFileOnceAndExportsEveryFieldOfItBack) {
  json old = FullResult("2026-12-01T00:00:00Z");
  old.erase("environment");  // as older versions wrote them
  old.erase("precision");
  old.erase("noise");
  // The export is compared with this vector by index further down, so the order here has to be the
  // order in which a.json and b.json are imported.
  const std::vector<json> results{FullResult(), old};
  const std::string a = Write("a.json", results[0]);
  const std::string b = Write("b.json", results[1]);
  Output imported = Run({"import", a, b});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Out, "imported 2 series from 2 files\n");
  // Imports the same file a second time: it must be counted as stored already and not as new. The
  // summary also changes from "files" to "file" when one is given.
  Output again = Run({"import", a});
  EXPECT_EQ(again.Out, "imported 0 series (1 stored already) from 1 file\n");

  const Output exported = Run({"export", "--json"});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  const json document = json::parse(exported.Out);
  ASSERT_EQ(document.at("series").size(), 2U);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(document.at("series")[i].at("result"), results[i]) << "file " << i;
  }
  // An export imported into another store keeps each series' UUID, so it
  // merges with what is there.
  const std::string file = Write("export.json", document);
  // Every Run from here on works on the second store. The export goes in first and a.json after
  // it; if a.json were then stored under a fresh UUID, storedIds would hold three entries against
  // the two exported.
  Store = Dir.File("other.db");
  ASSERT_EQ(Run({"import", file}).Status, 0);
  ASSERT_EQ(Run({"import", a}).Status, 0);
  const json list = json::parse(Run({"--json"}).Out);
  // Sets, because the list prints the newest series first while the export came back in import
  // order; the order must not matter here.
  std::set<std::string> exportedIds;
  std::set<std::string> storedIds;
  for (const json& series : document.at("series")) exportedIds.insert(series.at("uuid"));
  for (const json& series : list.at("series")) storedIds.insert(series.at("uuid"));
  EXPECT_EQ(storedIds, exportedIds);
}

TEST_F(HistoryCommand, AResultThatNamesItselfKeepsItsIdAndLabel) {
  Model::TSeries series = FullReport();
  series.Id = "0b6e4a52-93c1-4d0e-9f5a-2a3c4e5f6a7b";
  series.Label = "mesa 24";
  const std::string file = Write("named.json", HistoryTest::ResultOf(series));
  ASSERT_EQ(Run({"import", file}).Status, 0);
  // The element is copied out of the parsed document, which is a temporary and is gone at the end
  // of this statement.
  const json listed = json::parse(Run({"--json"}).Out).at("series").at(0);
  EXPECT_EQ(listed.at("uuid"), series.Id);
  EXPECT_EQ(listed.at("label"), "mesa 24");
  // Its id is the series: the same id again is not stored twice.
  series.WarmupRuns = 9;
  // The warm-up count was changed first, so the second file is not just a repeat of the first: the
  // answer "stored already" has to come from the id.
  EXPECT_EQ(Run({"import", Write("again.json", HistoryTest::ResultOf(series))}).Out,
            "imported 0 series (1 stored already) from 1 file\n");
}

TEST_F(HistoryCommand, ShowPrintsASeriesAsTheRunnerReportedIt) {
  const Model::TSeries report = FullReport();
  ASSERT_EQ(Run({"import", "--label", "driver 2", Write("a.json", FullResult())}).Status, 0);
  // This variable hides the json type alias for the rest of the test. The expected text below is
  // built from the report itself, so the label given at import must not turn up in the JSON; the
  // text form of show does print it.
  const Output json = Run({"show", "latest", "--json"});
  EXPECT_EQ(json.Out, HistoryTest::ResultOf(report).dump(2) + "\n");
  std::ostringstream runner;
  Model::PrintText(runner, report);
  const Output text = Run({"show", "1"});
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_THAT(text.Out, HasSubstr("  label           driver 2\n"));
  // The text form puts its own heading, with the label, above the report. An empty line separates
  // the two, and from there on the output must equal what PrintText writes for the same series, to
  // the last character.
  EXPECT_THAT(text.Out, ::testing::EndsWith("\n\n" + runner.str()));
}

TEST_F(HistoryCommand, ListsTheSeriesNewestFirstInATableOrJson) {
  // Imported oldest first, so id 1 is the earlier series and the newest-first order of the list
  // differs from the order of the ids.
  for (const char* time : {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z"}) {
    ASSERT_EQ(Run({"import", Write(std::string(time) + ".json", FullResult(time))}).Status, 0);
  }
  const Output table = Run({});
  ASSERT_EQ(table.Status, 0) << table.Err;
  // The newline in front ties each pattern to the start of a row. Both positions are checked
  // against npos before they are compared, because npos is the largest value: a missing first row
  // would otherwise satisfy second < first.
  const auto second = table.Out.find("\n    2  2026-12-02T00:00:00Z  -");
  const auto first = table.Out.find("\n    1  2026-12-01T00:00:00Z  -");
  EXPECT_TRUE(second != std::string::npos && first != std::string::npos && second < first)
      << table.Out;
  EXPECT_THAT(table.Out, ::testing::ContainsRegex("2214976 \\.\\. 2478378 +no"));
  // The series with id 2 was taken at exactly 00:00:00 on that day, so this also shows that a bare
  // day in --since starts at midnight and includes that moment.
  const json list = json::parse(Run({"--json", "--since", "2026-12-02"}).Out);
  ASSERT_EQ(list.at("series").size(), 1U);
  EXPECT_EQ(list.at("series")[0].at("id"), 2);
  EXPECT_EQ(list.at("series")[0].at("valid"), false);
}

TEST_F(HistoryCommand, ExportsOneCsvLinePerRun) {
  // The label holds a comma and quotes, the characters that need quoting in CSV: a, "b" has to
  // come out as "a, ""b""" to remain one field.
  ASSERT_EQ(Run({"import", "--label", "a, \"b\"", Write("a.json", FullResult())}).Status, 0);
  const Output csv = Run({"export", "--csv"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  std::istringstream lines(csv.Out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // One heading line and one line for each of the three runs. Splitting at newlines is enough
  // because the label contains none.
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[0],
            "series,uuid,time_utc,label,machine_key,series_valid,run,score,precise_score,"
            "elapsed_ticks_ms,elapsed_us,preparation_us,ellipses_us,rectangles_us,lines_us,"
            "tour_us,valid");
  EXPECT_THAT(rows[2], HasSubstr(",\"a, \"\"b\"\"\","));
  // The second run's last seven columns, read against the heading: elapsed_us is 41400, the five
  // phases from preparation_us to tour_us are 105 to 109, and the run's own valid is false.
  EXPECT_THAT(rows[2], ::testing::EndsWith(",41400,105,106,107,108,109,false"));
}

TEST_F(HistoryCommand, EachFaultEndsWithOneLineNamingIt) {
  const std::string bad = Dir.File("bad.json");
  // The stream is a temporary, so the cut-off JSON is flushed and the file closed by the end of
  // this statement, before import opens it.
  std::ofstream(bad) << "{\"program\": ";
  const std::string good = Write("good.json", FullResult());
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Line;
  };
  // The order of the cases matters. The first needs a store that does not exist yet; the import
  // further down creates it by storing good.json, and the last case then finds a store without a
  // series 9. Status 2 goes with faults in the arguments, status 1 with faults in a store or a
  // file.
  for (const auto& [arguments, status, line] : std::vector<Case>{
           {{}, 1, "kolmira-bench history: " + Store + ": does not exist"},
           {{"show"}, 2, "ID is required"},
           {{"--since", "yesterday"}, 2, "\"yesterday\" is not a time"},
           {{"export", "--json", "--csv"}, 2, "excludes"},
           {{"import", bad, good}, 1, "kolmira-bench history import: " + bad + ": not JSON"},
           {{"show", "9"}, 1, "kolmira-bench history: " + Store + ": has no series \"9\""},
       }) {
    const Output output = Run(arguments);
    EXPECT_EQ(output.Status, status) << output.Err;
    EXPECT_THAT(output.Err, HasSubstr(line));
    EXPECT_EQ(std::count(output.Err.begin(), output.Err.end(), '\n'), 1) << output.Err;
  }
  // The good file after the bad one was imported all the same.
  EXPECT_EQ(json::parse(Run({"--json"}).Out).at("series").size(), 1U);
}

// A store of two machine keys, two series each: machine "A" on the 1st and
// 3rd of December (labels "old" and "new"), "B" on the 2nd and 4th.
class HistoryFilters : public HistoryCommand {
 protected:
  // Day, id and import order agree: series 1 to 4 are of the 1st to 4th, each at noon with three
  // runs. All four share one run time and one seed, so they differ in time, machine and label.
  // Only the first tuple is spelled out; it fixes the element type for the braced ones after it.
  void SetUp() override {
    for (const auto& [day, cpu, label] :
         {std::tuple{1, "A", "old"}, {2, "B", "old"}, {3, "A", "new"}, {4, "B", "new"}}) {
      const std::string time = "2026-12-0" + std::to_string(day) + "T12:00:00Z";
      const json result = HistoryTest::ResultOf(HistoryTest::NoisyReport(time, 40000, 1, 3, cpu));
      const Output imported =
          Run({"import", "--label", label, Write(std::to_string(day) + ".json", result)});
      ASSERT_EQ(imported.Status, 0) << imported.Err;
    }
    const json list = json::parse(Run({"--json"}).Out);
    for (const json& series : list.at("series"))
      Keys[series.at("id").get<int>()] = series.at("machine_key").get<std::string>();
    // Without two distinct keys the filter tests would prove nothing. A failed assertion in SetUp
    // keeps the test body from running.
    ASSERT_NE(Keys[1], Keys[2]);
  }

  // The ids of the series in an export (--json) of these arguments.
  std::set<int> Exported(std::vector<std::string> arguments) {
    // The arguments are taken by value, so putting the subcommand in front leaves the caller's
    // list alone. No format is added: the parse below relies on export printing JSON when none is
    // asked for.
    arguments.insert(arguments.begin(), "export");
    const Output exported = Run(arguments);
    // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    std::set<int> ids;
    // Kept in a named variable because the loop walks a reference into it; looping straight over a
    // parsed temporary would leave that reference dangling.
    const json document = json::parse(exported.Out);
    for (const json& series : document.at("series")) ids.insert(series.at("id").get<int>());
    return ids;
  }

  std::map<int, std::string> Keys;  // by id
};

TEST_F(HistoryFilters, NarrowWhatExportReportAndPushWorkThrough) {
  EXPECT_EQ(Exported({}), (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(Exported({"--key", Keys[1]}), (std::set<int>{1, 3}));
  // Before the subcommand, as after it.
  EXPECT_EQ(Exported({"--machine", Keys[2], "--label", "new"}), (std::set<int>{4}));
  // A bare day in --until reaches to the end of that day: series 3, taken at noon on the 3rd, is
  // still included.
  EXPECT_EQ(Exported({"--since", "2026-12-02", "--until", "2026-12-03"}), (std::set<int>{2, 3}));
  // --limit keeps the newest series, here number 4, and not the first ones stored.
  EXPECT_EQ(Exported({"--limit", "1"}), (std::set<int>{4}));

  const Output csv = Run({"export", "--csv", "--label", "old"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  // The heading, then two series labelled "old" (1 and 2) with three runs each, which makes seven
  // lines.
  EXPECT_EQ(std::count(csv.Out.begin(), csv.Out.end(), '\n'), 1 + 2 * 3) << csv.Out;
  EXPECT_THAT(csv.Out, ::testing::Not(HasSubstr(",new,")));

  const std::string page = Dir.File("page.html");
  // Here the filter stands in front of the subcommand, where Exported puts its filters behind it.
  const Output report = Run({"--key", Keys[2], "report", "--html", page});
  ASSERT_EQ(report.Status, 0) << report.Err;
  std::ifstream in(page);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(html, HasSubstr(Keys[2]));
  EXPECT_THAT(html, ::testing::Not(HasSubstr(Keys[1])));

  const std::string server = Dir.File("server.db");
  // The limit is exactly the time of series 1, so an exact time in --until is inclusive as well.
  // The target store is read back through RunHistory directly, because Run would open Store.
  const Output pushed = Run({"push", "--to", server, "--until", "2026-12-01T12:00:00Z"});
  ASSERT_EQ(pushed.Status, 0) << pushed.Err;
  const json sent = json::parse(HistoryTest::RunHistory({"--json"}, server).Out).at("series");
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].at("time_utc"), "2026-12-01T12:00:00Z");
}

// compare's --key and times narrow a label to the newest series of that
// label among those that pass.
TEST_F(HistoryFilters, NarrowALabelThatCompareSelects) {
  // Compares the newest "old" with the newest "new" under the extra filters. Expecting status 0
  // works because all four series have the same run times; a significantly slower new side would
  // exit with 5.
  const auto compared = [&](const std::vector<std::string>& more) {
    std::vector<std::string> arguments{"compare", "old", "new", "--json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const Output output = Run(arguments);
    EXPECT_EQ(output.Status, 0) << output.Err;
    return output.Out;
  };
  // Unfiltered, the newest of each label are 2 and 4. Machine "A" alone leaves 1 and 3; ending on
  // the 3rd drops 4, so "new" falls back to 3 while "old" stays 2. The space after each number
  // keeps "#2" from matching a longer id.
  EXPECT_THAT(compared({}), AllOf(HasSubstr("#2 "), HasSubstr("#4 ")));
  EXPECT_THAT(compared({"--key", Keys[1]}), AllOf(HasSubstr("#1 "), HasSubstr("#3 ")));
  EXPECT_THAT(compared({"--until", "2026-12-03"}), AllOf(HasSubstr("#2 "), HasSubstr("#3 ")));
  // No series is late enough, so neither label finds one. The fault names the first of the two and
  // exits with 1, as for a series that is not there, because the option itself is valid.
  const Output none = Run({"compare", "old", "new", "--since", "2026-12-05"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_THAT(none.Err, HasSubstr("has no series \"old\""));
}

TEST_F(HistoryFilters, ThatDoNotApplyAreRefusedWithOneLine) {
  const std::string file = Write("more.json", FullResult());
  // Filters are tried both before and after the subcommand, along with a repeated --label and a
  // "--" outside compare. The import cases name a real file and the push and report cases a usable
  // target, so a command that ran in spite of the filter would leave a trace for the checks after
  // the loop.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"show", "1", "--since", "2026-12-01"},
           {"check", "--since", "2026-12-01"},
           {"--limit", "2", "check"},
           {"compare", "1", "2", "--label", "old"},
           {"compare", "old", "new", "--limit", "1"},
           {"--label", "old", "import", file},
           {"import", file, "--until", "2026-12-01"},
           {"migrate", "--key", Keys[1]},
           {"report", "--html", Dir.File("page.html"), "--limit", "2"},
           {"report", "--html", Dir.File("page.html"), "--by-machine"},
           {"export", "--by-machine"},
           {"export", "--label", "old", "--label", "new"},
           {"push", "--to", Dir.File("server.db"), "--limit", "1"},
           {"push", "--to", Dir.File("server.db"), "--by-machine"},
           {"--", "1"},
           {"show", "1", "--", "2"},
       }) {
    const Output output = Run(arguments);
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    EXPECT_EQ(output.Status, 2) << shown << output.Err;
    // MatchesRegex has to match the whole output, and the newline is allowed only at the end, so
    // this also proves that the fault is a single line.
    EXPECT_THAT(output.Err,
                ::testing::MatchesRegex("kolmira-bench history: [^\n]*((does|do) not apply|"
                                        "only in history compare)[^\n]*\n"))
        << shown;
    EXPECT_EQ(output.Out, "") << shown;
  }
  // Nothing was stored, pushed or written by a refused command.
  EXPECT_EQ(json::parse(Run({"--json"}).Out).at("series").size(), 4U);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("server.db")));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("page.html")));
  EXPECT_EQ(Run({"show", "1", "--since", "2026-12-01"}).Err,
            "kolmira-bench history: --since does not apply to history show (try --help)\n");
  // Each command's help lists only the filters it takes.
  const std::string exportHelp = Run({"export", "--help"}).Out;
  EXPECT_THAT(exportHelp, AllOf(HasSubstr("--key"), HasSubstr("--limit")));
  EXPECT_THAT(exportHelp, ::testing::Not(HasSubstr("--by-machine")));
  EXPECT_THAT(Run({"show", "--help"}).Out, ::testing::Not(HasSubstr("--since")));
}

// --since and --until take a day or a time of the calendar and the clock.
TEST_F(HistoryFilters, TimesAreOfTheCalendarAndTheClock) {
  struct Case {
    const char* Time;
    const char* Fault;  // null: taken
  };
  // The February dates cover the leap year rule: 2028 divides by 4 and 2000 by 400, so both have a
  // 29th, while 1900 divides by 100 but not by 400 and has 28 days. The hour ends at 23 and the
  // second at 59, so 24:00:00 and a leap second are refused.
  for (const auto& [time, fault] : std::vector<Case>{
           {"2026-12-18", nullptr},
           {"2026-12-18T17:40:00Z", nullptr},
           {"2027-01-01T23:59:59Z", nullptr},
           {"2028-02-29", nullptr},
           {"2000-02-29T00:00:00Z", nullptr},
           {"2027-13-01", "there is no month 13"},
           {"2027-00-10", "there is no month 0"},
           {"2027-01-00", "2027-01 has no day 0 (it has 31)"},
           {"2027-02-30", "2027-02 has no day 30 (it has 28)"},
           {"2027-02-29", "2027-02 has no day 29 (it has 28)"},
           {"1900-02-29", "1900-02 has no day 29 (it has 28)"},
           {"2027-04-31T00:00:00Z", "2027-04 has no day 31 (it has 30)"},
           {"2027-01-01T25:00:00Z", "there is no hour 25"},
           {"2027-01-01T24:00:00Z", "there is no hour 24"},
           {"2027-01-01T12:60:00Z", "there is no minute 60"},
           {"2027-01-01T12:00:61Z", "there is no second 61"},
           {"2027-01-01T12:00:60Z", "there is no second 60"},
       }) {
    for (const char* option : {"--since", "--until"}) {
      const Output output = Run({option, time});
      // Has to come before the message is built, since appending a null pointer to a string is
      // undefined. A time that is taken gives status 0 even when no series passes, as with --since
      // 2026-12-18 on a store that ends on the 4th.
      if (fault == nullptr) {
        EXPECT_EQ(output.Status, 0) << option << " " << time << ": " << output.Err;
        continue;
      }
      EXPECT_EQ(output.Status, 2) << option << " " << time;
      EXPECT_EQ(output.Err, "kolmira-bench history: " + std::string(option) + ": \"" + time +
                                "\" is not a time: " + fault + " (try --help)\n");
    }
  }
}

// Each decision prints one line naming the series and its reason; an
// exclusion of a series excluded already, or an inclusion of one that is
// not, records nothing and exits 2; a series that is not there, or a store
// that is not, exits 1 and makes no store.
TEST_F(HistoryCommand, EachDecisionPrintsOneLineAndOneThatChangesNothingIsRefused) {
  for (const char* time : {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z"}) {
    ASSERT_EQ(Run({"import", Write(std::string(time) + ".json", FullResult(time))}).Status, 0);
  }
  const json listed = json::parse(Run({"--json"}).Out).at("series");
  // The list is newest first, so index 1 is series 1 and index 0 is series 2. A decision names a
  // series by its id and the first eight characters of its UUID.
  const std::string one = "#1 " + listed[1].at("uuid").get<std::string>().substr(0, 8);
  const std::string two = "#2 " + listed[0].at("uuid").get<std::string>().substr(0, 8);
  const std::string refused = "kolmira-bench history: ";
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Out;
    std::string Err;
  };
  // Each case builds on the ones before it: series 1 is excluded, refused a second exclusion, then
  // included again by its full UUID; "latest" is series 2 until it is deleted, after which the
  // same deletion finds nothing. The escape character in a reason must be printed as the text
  // \x1b, so that it cannot act on the terminal.
  for (const auto& [arguments, status, out, err] : std::vector<Case>{
           {{"exclude", "1", "--reason", "built the kernel meanwhile"},
            0,
            one + ": excluded (\"built the kernel meanwhile\")\n",
            ""},
           {{"exclude", "1", "--reason", "again"},
            2,
            "",
            refused + one + ": is excluded already (nothing recorded)\n"},
           {{"include", "2"}, 2, "", refused + two + ": is not excluded (nothing recorded)\n"},
           {{"include", listed[1].at("uuid")}, 0, one + ": included\n", ""},
           {{"accept", "latest", "--reason", "new \x1b[31mdriver"},
            0,
            two + ": accepted (\"new \\x1b[31mdriver\")\n",
            ""},
           {{"delete", "2"}, 0, two + ": deleted\n", ""},
           {{"delete", "2"}, 1, "", refused + Store + ": has no series \"2\"\n"},
       }) {
    SCOPED_TRACE(arguments.front() + " " + arguments[1]);
    const Output output = Run(arguments);
    EXPECT_EQ(output.Status, status);
    EXPECT_EQ(output.Out, out);
    EXPECT_EQ(output.Err, err);
  }
  const Output exclude = Run({"exclude", "1"});
  EXPECT_EQ(exclude.Status, 2);
  EXPECT_THAT(exclude.Err, HasSubstr("--reason is required"));
  // An empty reason is refused like a missing one.
  EXPECT_EQ(Run({"exclude", "1", "--reason", ""}).Status, 2);

  // The directory is missing too, so the last check shows that neither the store nor its parent
  // directory was created.
  Store = Dir.File("none/history.db");
  const Output missing = Run({"accept", "1"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_THAT(missing.Err, HasSubstr(Store + ": does not exist"));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("none")));
}

// The list marks an excluded series (its reason in --json) and ends with
// every decision: when, what, which series, why.
TEST_F(HistoryCommand, TheListMarksExcludedSeriesAndEndsWithTheDecisions) {
  for (const char* time : {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z"}) {
    ASSERT_EQ(Run({"import", Write(std::string(time) + ".json", FullResult(time))}).Status, 0);
  }
  ASSERT_EQ(Run({"exclude", "1", "--reason", "built the kernel \x1b[2J meanwhile"}).Status, 0);
  ASSERT_EQ(Run({"delete", "2"}).Status, 0);
  const Output text = Run({});
  ASSERT_EQ(text.Status, 0) << text.Err;
  // The pattern has to match the whole output, hence the (.|\n)* at both ends, which covers any
  // text including line breaks.
  EXPECT_THAT(text.Out, ::testing::MatchesRegex(
                            "(.|\n)*\n    1  2026-12-01T00:00:00Z  -  [^\n]*  excluded\n(.|\n)*"));
  // Decisions carry the time at which they were made, so only its shape can be checked. The $
  // after the last newline requires the decisions to be the end of the output, in the order they
  // were made.
  EXPECT_THAT(text.Out,
              ::testing::ContainsRegex("decisions[^\n]*:\n  20[-0-9T:]*Z  exclude  #1 [0-9a-f]{8}  "
                                       "\\(\"built the kernel \\\\x1b\\[2J meanwhile\"\\)\n"
                                       "  20[-0-9T:]*Z  delete   #2 [0-9a-f]{8}\n$"));

  const json document = json::parse(Run({"--json"}).Out);
  ASSERT_EQ(document.at("series").size(), 1U);
  // JSON gives the reason back with the raw escape character, where the text list above shows it
  // as \x1b.
  EXPECT_EQ(document.at("series")[0].at("excluded").at("reason"),
            "built the kernel \x1b[2J meanwhile");
  const json& decisions = document.at("decisions");
  ASSERT_EQ(decisions.size(), 2U);
  EXPECT_EQ(decisions[0].at("kind"), "exclude");
  EXPECT_EQ(decisions[0].at("series_id"), 1);
  EXPECT_EQ(decisions[1].at("kind"), "delete");
  EXPECT_EQ(decisions[1].at("series_id"), 2);
  EXPECT_TRUE(decisions[1].at("reason").is_null());
  // The deleted series is gone from the list, but its decision still carries the whole UUID, 36
  // characters with the hyphens.
  EXPECT_EQ(decisions[1].at("series_uuid").get<std::string>().size(), 36U);
}

}  // namespace

// What --json printed after storing a series: the result, its "id" the
// UUID it was stored under, and "history", where. Imported (into another
// store, say) it keeps its UUID, and where it was stored is not stored:
// the stored result is the result, as show and export give it back.
TEST_F(HistoryCommand, ImportsWhatTheRunnerPrintedAsTheResultItStored) {
  Model::TSeries series = FullReport();
  series.Id = "5d0c1f3e-2b4a-4c6d-8e9f-0a1b2c3d4e5f";
  const json result = HistoryTest::ResultOf(series);
  // The printed form is the result plus the "history" entry. Comparing show and export with the
  // result alone proves that this entry was dropped on import.
  json printed = result;
  printed["history"] = {{"store", "/elsewhere/history.db"}, {"series", 12}};
  const std::string file = Write("printed.json", printed);
  ASSERT_EQ(Run({"import", file}).Status, 0);
  EXPECT_EQ(json::parse(Run({"show", "latest", "--json"}).Out), result);
  const json exported = json::parse(Run({"export", "--json"}).Out).at("series").at(0);
  EXPECT_EQ(exported.at("uuid"), series.Id);
  EXPECT_EQ(exported.at("result"), result);
  EXPECT_EQ(Run({"import", file}).Out, "imported 0 series (1 stored already) from 1 file\n");
}
