#include "app/history/HistoryCompare.h"

#include <sstream>

#include "app/ExitStatus.h"
#include "app/compare/JsonReport.h"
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

TStoredSeries FindSeries(TStore& store, const std::string& selector) {
  try {
    return store.Find(selector);
  } catch (const EStoreError&) {
    TFilter byLabel;
    byLabel.Label = selector;
    byLabel.Limit = 1;
    std::vector<TStoredSeries> labelled = store.List(byLabel);
    if (labelled.empty()) throw;
    return std::move(labelled.front());
  }
}

Compare::TResult CompareInput(TStore& store, const TStoredSeries& series) {
  // The document through compare's own reader and each run from its
  // columns as that reader would read it from the file (CompareFields), so
  // that the stored series is checked and read exactly as its file would
  // be, without the file's text.
  const std::string document = JsonText(store.Document(series.Id));
  try {
    return Compare::ResultOfRuns(StoredName(series), document, [&](const Compare::TRunSink& sink) {
      std::size_t index = 0;
      store.ForEachRun(series.Id, [&](const TRunRow& row) { sink(index++, CompareFields(row)); });
    });
  } catch (const Compare::TResultError& error) {
    throw EStoreError("has series " + std::to_string(series.Id) +
                      ", which cannot be compared: " + error.what());
  }
}

int CompareStored(TStore& store, const TCompareCommand& command, std::ostream& out,
                  std::ostream& err) {
  std::vector<TStoredSeries> found;
  for (const std::string& selector : command.Selectors)
    found.push_back(FindSeries(store, selector));
  // One after the other on the store's one connection: a run costs its
  // columns, and compare's statistics after this are most of the time.
  std::vector<Compare::TResult> results;
  results.reserve(found.size());
  for (const TStoredSeries& series : found) results.push_back(CompareInput(store, series));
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
