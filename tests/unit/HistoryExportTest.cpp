// `history export` and `history import` round trips: an export imported
// into an empty store exports the same text again, an export larger than
// one result may be imports (it is read a series at a time), a file broken
// part-way keeps the series before the break, and the progress shows on a
// terminal only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "HistoryFixture.h"
#include "app/compare/ResultFile.h"
#include "app/history/ImportReader.h"
#include "app/history/ProgressLine.h"
#include "app/history/store/OpenStore.h"

namespace {

using HistoryTest::FullResult;
using HistoryTest::Output;
using nlohmann::json;
using ::testing::HasSubstr;

// What a terminal shows as the progress line's start: the line erased.
constexpr char kErase[] = "\r\033[K";

class HistoryExport : public ::testing::Test {
 protected:
  Output Run(const std::vector<std::string>& arguments, const std::string& store) {
    return HistoryTest::RunHistory(arguments, store);
  }

  // A store of the cases an export must carry: labels with quotes and
  // other scripts, none, a series measured here (its command line) and
  // imported ones (none), series that are not valid, one without runs, a
  // run field no column has, doubles that need all 17 digits, text in the
  // document beyond ASCII, and times of storing that are not now (the last
  // one's is).
  std::string OddStore(const std::string& name) {
    const std::string path = Dir.File(name);
    const auto store = History::OpenStore(path, History::TAccess::Append);
    json measured = FullResult("2026-12-01T00:00:00Z");
    measured["runs"][0]["precise_score"] = 0.1 + 0.2;
    measured["runs"][1]["future_field"] = {{"nested", "ü"}};
    store->Append({measured,
                   "mesa \"24\" ✓",
                   {"kolmira-bench", "--label", "mesa \"24\" ✓"},
                   {},
                   "2026-12-01T00:01:00Z"});
    json imported = FullResult("2026-12-02T00:00:00Z");
    imported["environment"]["font_family"] = "Ume P ゴシック";
    store->Append({imported,
                   std::nullopt,
                   {},
                   "0b6e4a52-93c1-4d0e-9f5a-2a3c4e5f6a7b",
                   "2026-12-02T00:01:00Z"});
    json empty = FullResult("2026-12-03T00:00:00Z");
    empty["runs"] = json::array();
    store->Append({empty, "", {"kolmira-bench", "--runs", "0"}, {}, "2026-12-03T00:01:00Z"});
    store->Append({FullResult("2026-11-30T00:00:00Z"), "older, imported later"});
    return path;
  }

  std::string Export(const std::string& store) {
    const Output exported = Run({"export"}, store);
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_EQ(exported.Err, "");
    return exported.Out;
  }

  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = Dir.File(name);
    std::ofstream(path) << text;
    return path;
  }

  HistoryTest::TempDir Dir;
};

// The export's series before its "history_export": a file any JSON tool
// may write, which import holds whole rather than reads series by series.
std::string SeriesFirst(const std::string& exported) {
  const nlohmann::ordered_json read = nlohmann::ordered_json::parse(exported);
  nlohmann::ordered_json reordered;
  reordered["series"] = read.at("series");
  reordered["history_export"] = read.at("history_export");
  reordered["program"] = read.at("program");
  return reordered.dump(1);
}

TEST_F(HistoryExport, AnExportImportedIntoAnEmptyStoreExportsTheSameText) {
  const std::string original = Export(OddStore("a.db"));
  ASSERT_EQ(json::parse(original).at("series").size(), 4U);
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"as-written.json", original}, {"series-first.json", SeriesFirst(original)}}) {
    const std::string file = WriteText(name, text);
    const std::string store = Dir.File(name + ".db");
    const Output imported = Run({"import", file}, store);
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(imported.Out, "imported 4 series from 1 file\n");
    EXPECT_EQ(imported.Err, "");
    EXPECT_EQ(Export(store), original) << name;
    EXPECT_EQ(Run({"import", file, file}, store).Out,
              "imported 0 series (8 stored already) from 2 files\n");
  }
}

// The export is larger than a result file may be (ReadBoundedFile's bound,
// which import kept for every file): blanks after each series, which JSON
// allows, make it so cheaply. Each series is within the bound, so it
// imports, as an export of thousands of series does.
TEST_F(HistoryExport, AnExportLargerThanOneResultMayBeImports) {
  const std::string original = Export(OddStore("a.db"));
  const std::string file = Dir.File("large.json");
  {
    const std::string blanks(std::size_t(1) << 20, ' ');
    std::ofstream padded(file);
    std::istringstream lines(original);
    for (std::string line; std::getline(lines, line);) {
      padded << line;
      if (line.rfind("    {", 0) == 0) {
        for (int i = 0; i < 70; ++i) padded << blanks;
      }
      padded << '\n';
    }
  }
  ASSERT_GT(std::filesystem::file_size(file), Runner::Compare::kMaxResultFileBytes);
  const std::string store = Dir.File("b.db");
  const Output imported = Run({"import", file}, store);
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Out, "imported 4 series from 1 file\n");
  EXPECT_EQ(Export(store), original);
}

TEST_F(HistoryExport, AFileBrokenPartWayKeepsTheSeriesBeforeTheBreak) {
  const std::string original = Export(OddStore("a.db"));
  // Where each series' line starts: the export's fifth line and on.
  std::vector<std::size_t> starts;
  for (auto at = original.find("\n    {"); at != std::string::npos;
       at = original.find("\n    {", at + 1)) {
    starts.push_back(at);
  }
  ASSERT_EQ(starts.size(), 4U);
  std::string unnamed = original;
  unnamed.replace(original.find("\"result\"", starts[1]), 8, "\"outcome\"");
  struct Case {
    std::string Name;
    std::string Text;
    std::string Line;  // after the file's name
    std::size_t Kept;
  };
  for (const auto& [name, text, line, kept] : std::vector<Case>{
           {"cut.json", original.substr(0, starts[3] + 60),
            "not JSON ([json.exception.parse_error.101] parse error at line 8", 3},
           {"unnamed.json", unnamed, "series 2 of the export: has no result", 1},
       }) {
    const std::string file = WriteText(name, text);
    const std::string store = Dir.File(name + ".db");
    const Output imported = Run({"import", file}, store);
    EXPECT_EQ(imported.Status, 1) << name;
    EXPECT_THAT(imported.Err, HasSubstr("kolmira-bench history import: " + file + ": " + line));
    EXPECT_THAT(imported.Err,
                ::testing::EndsWith(kept == 1 ? "; the series before it is in the store\n"
                                              : "; the " + std::to_string(kept) +
                                                    " series before it are in the store\n"));
    EXPECT_EQ(std::count(imported.Err.begin(), imported.Err.end(), '\n'), 1) << imported.Err;
    EXPECT_EQ(imported.Out, "imported " + std::to_string(kept) + " series from 1 file; 1 failed\n");
    EXPECT_EQ(json::parse(Run({"--json"}, store).Out).at("series").size(), kept) << name;
  }
}

// The reader's bound is on what it holds at once: a series, or a result
// file whole, never the export.
TEST_F(HistoryExport, TheBoundIsOnEachSeriesOrResultNotOnTheExport) {
  const std::string exported = Export(OddStore("a.db"));
  const std::string file = WriteText("export.json", exported);
  const std::string result = HistoryTest::WriteResult(Dir, "result.json", FullResult());
  // A window a little larger than the longest series' line (the first
  // window holds the export's first lines too).
  std::size_t largest = 0;
  std::istringstream lines(exported);
  for (std::string line; std::getline(lines, line);) largest = std::max(largest, line.size() + 128);
  ASSERT_GT(exported.size(), 2 * largest);
  std::size_t taken = 0;
  History::ReadSeries(file, std::nullopt, largest, [&](History::TNewSeries&&) { ++taken; });
  EXPECT_EQ(taken, 4U);
  for (const auto& [path, most, words] :
       std::vector<std::tuple<std::string, std::size_t, std::string>>{
           {file, 600, "series 1 of the export is larger than 600 bytes, the most a series may be"},
           {result, 600, "cannot be read (it is larger than 600 bytes, the most accepted)"},
       }) {
    try {
      History::ReadSeries(path, std::nullopt, most, [](History::TNewSeries&&) {});
      ADD_FAILURE() << path << " was read";
    } catch (const History::EImportFile& error) {
      EXPECT_EQ(error.what(), words);
    }
  }
}

// Run as on a terminal: standard error is one.
Output RunOnTerminal(const std::vector<std::string>& arguments, const std::string& store) {
  std::vector<std::string> all{"history"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  all.insert(all.end(), {"--history", store});
  std::vector<const char*> argv;
  for (const std::string& argument : all) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int status = History::Run(
      int(argv.size()), argv.data(), out, err, [](std::ostream&, const json&) {}, true);
  return {status, out.str(), err.str()};
}

TEST_F(HistoryExport, ShowsProgressOnATerminalOnlyAndErasesIt) {
  const std::string store = OddStore("a.db");
  const std::string original = Export(store);  // not on a terminal: nothing on stderr
  for (const char* command : {"export", "import"}) {
    const auto start = std::chrono::steady_clock::now();
    const Output output =
        std::string(command) == "export"
            ? RunOnTerminal({"export"}, store)
            : RunOnTerminal({"import", WriteText("e.json", original)}, Dir.File("b.db"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(output.Status, 0) << output.Err;
    EXPECT_THAT(output.Err, ::testing::StartsWith(kErase + std::string(command) + ": 1 series"));
    EXPECT_THAT(output.Err, ::testing::EndsWith(kErase));
    // At most four a second, and the erasing at the end.
    const auto draws = std::count(output.Err.begin(), output.Err.end(), '\r');
    EXPECT_LE(draws, 2 + 4 * seconds) << output.Err;
    if (std::string(command) == "export") {
      EXPECT_EQ(output.Out, original);
    }
  }
}

TEST(HistoryProgress, GroupsTheThousands) {
  for (const auto& [count, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "0"}, {999, "999"}, {1000, "1,000"}, {2998, "2,998"}, {1234567, "1,234,567"}}) {
    EXPECT_EQ(History::Grouped(count), text);
  }
}

}  // namespace
