/*
 * Reads result files and exports into a store, and writes a store out as an export. For each file,
 * ReadDocument parses the text, SeriesOf checks it and turns it into a complete list of new
 * series, and only then does ImportFiles append them one by one. Faults of a file are caught and
 * reported per file, while faults of the store pass through to the caller. ExportJson writes the
 * layout that the first branch of SeriesOf takes apart.
 */
#include "app/history/HistoryImport.h"

#include <stdexcept>

#include "app/compare/ResultFile.h"
#include "app/history/FilteredSeries.h"
#include "app/history/HistoryViews.h"
#include "app/io/InputFile.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// Written by ExportJson and also the highest version SeriesOf accepts, so raising it changes both
// sides at once.
constexpr int kExportVersion = 1;

// What is wrong with the file, in the words of compare's errors.
class EBadFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool IsResult(const json& document) {
  const auto program = document.find(Key::kProgram);
  if (program == document.end() || !program->is_string()) return false;
  const auto name = program->get<std::string>();
  return name == "kolmira-bench" || name == "kolmira-floor";
}

// Runs before a result is moved into a series. It checks only the outline (an object, a known
// program, an array of objects as runs); the fields inside a run are not looked at.
void CheckResult(const json& result) {
  if (!result.is_object() || !IsResult(result)) {
    throw EBadFile("not a kolmira-bench result (no \"program\": \"kolmira-bench\")");
  }
  const auto runs = result.find(Key::kRuns);
  if (runs == result.end() || !runs->is_array()) throw EBadFile("field \"runs\" is missing");
  for (std::size_t i = 0; i < runs->size(); ++i) {
    if (!(*runs)[i].is_object())
      throw EBadFile("run " + std::to_string(i + 1) + " is not an object");
  }
}

// Takes the document by value and moves its results out: a file of 100,000
// runs stays one parsed tree, where copies would hold two or three.
std::vector<TNewSeries> SeriesOf(json document, const std::optional<std::string>& label) {
  if (document.is_object() && document.contains("history_export")) {
    if (!document.at("history_export").is_number_integer() ||
        document.at("history_export").get<int>() > kExportVersion || !document.contains("series") ||
        !document.at("series").is_array()) {
      throw EBadFile("not an export this kolmira-bench reads");
    }
    std::vector<TNewSeries> list;
    // One bad entry throws and drops the whole list, so a file whose last series is faulty stores
    // none of its earlier ones.
    for (json& entry : document.at("series")) {
      if (!entry.is_object() || !entry.contains("result")) throw EBadFile("a series has no result");
      CheckResult(entry.at("result"));
      TNewSeries series{
          .Result = std::move(entry.at("result")), .Label = label, .CommandLine = {}, .Uuid = {}};
      // A label given to the import wins over the entry's own, for every series of the file.
      if (!label && entry.contains("label") && entry.at("label").is_string()) {
        series.Label = entry.at("label").get<std::string>();
      }
      if (entry.contains("command_line") && entry.at("command_line").is_array()) {
        // A non-string element makes get throw a json exception, which ImportFiles reports as a
        // fault of this file.
        series.CommandLine = entry.at("command_line").get<std::vector<std::string>>();
      }
      if (entry.contains("uuid") && entry.at("uuid").is_string()) {
        series.Uuid = entry.at("uuid").get<std::string>();
      }
      list.push_back(std::move(series));
    }
    return list;
  }
  CheckResult(document);
  // A result that names itself (its id and label, given when a series is
  // stored) keeps them. Where the runner stored it ("history", in what its
  // --json printed) is not part of the result.
  TNewSeries series{.Result = std::move(document), .Label = label, .CommandLine = {}, .Uuid = {}};
  json& result = series.Result;
  if (const auto at = result.find(Key::kHistory); at != result.end() && at->is_object()) {
    result.erase(at);
  }
  if (const auto id = result.find(Key::kId); id != result.end() && id->is_string()) {
    series.Uuid = id->get<std::string>();
  }
  // The file's own label counts only when the caller gave none, and an empty one is treated as no
  // label.
  if (const auto own = result.find(Key::kLabel);
      !label && own != result.end() && own->is_string() && !own->get<std::string>().empty()) {
    series.Label = own->get<std::string>();
  }
  // Filled by push_back because a braced initializer list would copy the series, and with it the
  // whole result tree.
  std::vector<TNewSeries> list;
  list.push_back(std::move(series));
  return list;
}

// Turns read and parse failures into EBadFile, so that both reach the user in the same form.
json ReadDocument(const std::string& path) {
  std::string text;
  try {
    text = App::ReadBoundedFile(path, Runner::Compare::kMaxResultFileBytes);
  } catch (const App::TFileError& error) {
    throw EBadFile(std::string("cannot be read (") + error.what() + ")");
  }
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    throw EBadFile(std::string("not JSON (") + error.what() + ")");
  }
}

}  // namespace

bool ImportFiles(TStore& store, const std::vector<std::string>& files,
                 const std::optional<std::string>& label, std::ostream& out, std::ostream& err) {
  bool allRead = true;
  for (const std::string& file : files) {
    std::vector<TNewSeries> list;
    try {
      list = SeriesOf(ReadDocument(file), label);
    } catch (const std::exception& error) {
      err << "kolmira-bench history import: " << App::Printable(file) << ": " << error.what()
          << '\n';
      allRead = false;
      continue;
    }
    // Outside the try block on purpose: an EStoreError from Append ends the import instead of
    // being taken for a bad file.
    for (const TNewSeries& series : list) {
      const TAppended appended = store.Append(series);
      out << App::Printable(file) << ": " << (appended.Added ? "stored as" : "stored already as")
          << " series " << appended.Id << " (" << appended.Uuid << ")\n";
    }
  }
  return allRead;
}

void ExportJson(TStore& store, std::ostream& out, const TFilter& filter) {
  out << "{\n  \"history_export\": " << kExportVersion
      << ",\n  \"program\": \"kolmira-bench\",\n  \"series\": [";
  bool first = true;
  ForEachPassing(store, filter, [&](const TStoredSeries& series) {
    json entry = SeriesJson(series);
    entry["result"] = store.Result(series.Id);
    // The separator goes before each entry, so no comma trails the last one. Indent -1 keeps an
    // entry on one line, and the replace handler substitutes invalid UTF-8 where dump would
    // otherwise throw halfway through the output.
    out << (first ? "\n    " : ",\n    ")
        << entry.dump(-1, ' ', false, json::error_handler_t::replace);
    first = false;
  });
  out << (first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace History
