#include "app/history/HistoryCompare.h"

#include <sstream>

#include "app/ExitStatus.h"
#include "app/compare/JsonReport.h"
#include "app/compare/PooledSeries.h"
#include "app/compare/Svg.h"
#include "app/compare/TextReport.h"
#include "app/history/CompareRuns.h"
#include "app/history/store/SeriesRecord.h"
#include "app/io/OutputFile.h"
#include "app/io/Printable.h"

namespace History {

namespace Compare = Runner::Compare;

std::string StoredName(const TStoredSeries& series) {
  std::string name = "#" + std::to_string(series.Id) + " " + series.Uuid.substr(0, 8);
  if (series.Label) name += " [" + *series.Label + "]";
  return name;
}

TStoredSeries FindSeries(TStore& store, const std::string& selector, const TFilter& narrow) {
  try {
    return store.Find(selector);
  } catch (const EStoreError&) {
    TFilter byLabel = narrow;
    byLabel.Label = selector;
    byLabel.Limit = 1;
    std::vector<TStoredSeries> labelled = store.List(byLabel);
    if (labelled.empty()) throw;
    return std::move(labelled.front());
  }
}

Compare::TResult CompareInput(TStore& store, const TStoredSeries& series,
                              Compare::TReadFor readFor) {
  // The document through compare's own reader and each run from its
  // columns as that reader would read it from the file (CompareFields), so
  // that the stored series is checked and read exactly as its file would
  // be, without the file's text.
  const std::string document = JsonText(store.Document(series.Id));
  try {
    return Compare::ResultOfRuns(
        StoredName(series), document,
        [&](const Compare::TRunSink& sink) {
          std::size_t index = 0;
          store.ForEachRun(series.Id,
                           [&](const TRunRow& row) { sink(index++, CompareFields(row)); });
        },
        readFor);
  } catch (const Compare::TResultError& error) {
    throw EStoreError("has series " + std::to_string(series.Id) +
                      ", which cannot be compared: " + error.what());
  }
}

namespace {

// The stored series as compare reads them: each on its own, or the two
// sides pooled.
std::vector<Compare::TResult> StoredResults(TStore& store, const TCompareCommand& command) {
  std::vector<std::string> selectors = command.Selectors;
  selectors.insert(selectors.end(), command.NewSelectors.begin(), command.NewSelectors.end());
  std::vector<TStoredSeries> found;
  found.reserve(selectors.size());
  for (const std::string& selector : selectors)
    found.push_back(FindSeries(store, selector, command.Narrow));
  const Compare::TReadFor readFor =
      Compare::SidesReadFor(command.Selectors.size(), command.NewSelectors.size());
  // One after the other on the store's one connection: a run costs its
  // columns, and compare's statistics after this are most of the time.
  std::vector<Compare::TResult> results;
  results.reserve(found.size());
  for (const TStoredSeries& series : found) results.push_back(CompareInput(store, series, readFor));
  if (command.NewSelectors.empty()) return results;
  return Compare::PoolSides(std::move(results), command.Selectors.size());
}

}  // namespace

int CompareStored(TStore& store, const TCompareCommand& command, std::ostream& out,
                  std::ostream& err) {
  std::vector<Compare::TResult> results = StoredResults(store, command);
  const Compare::TCompareReport report = Compare::CompareAll(std::move(results), command.Settings);
  if (command.Json) {
    Compare::PrintJson(out, report);
  } else {
    Compare::PrintText(out, report);
  }
  if (!command.Svg.empty()) {
    std::ostringstream picture;
    Compare::PrintSvg(picture, report);
    try {
      App::WriteOutputFile(command.Svg, picture.str());
    } catch (const App::TFileError& error) {
      err << "kolmira-bench history: " << App::Printable(command.Svg) << ": cannot be written ("
          << error.what() << ")\n";
      return App::kExitFailed;
    }
  }
  return report.SlowerBeyondThreshold() ? App::kExitSlower : App::kExitDone;
}

}  // namespace History
