#include "app/history/HistoryCompare.h"

#include <sstream>

#include "app/io/OutputFile.h"
#include "app/io/Printable.h"
#include "app/runner/compare/CompareMain.h"
#include "app/runner/compare/JsonReport.h"
#include "app/runner/compare/Parallel.h"
#include "app/runner/compare/Svg.h"
#include "app/runner/compare/TextReport.h"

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
  // Through the result file's text and compare's own reader, so that the
  // stored series is checked and read exactly as its file would be.
  const std::string text = store.ResultText(series.Id);
  const std::string name = StoredName(series);
  try {
    return Compare::ParseResult(name, text);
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
  // One connection, so the reads take turns; parsing, most of the time,
  // goes side by side as compare does it.
  std::vector<std::string> texts;
  texts.reserve(found.size());
  for (const TStoredSeries& series : found) texts.push_back(store.ResultText(series.Id));
  std::vector<Compare::TResult> results;
  try {
    results = Compare::InParallel(found.size(), [&](std::size_t i) {
      return Compare::ParseResult(StoredName(found[i]), texts[i]);
    });
  } catch (const Compare::TResultError& error) {
    throw EStoreError(std::string("has a series that cannot be compared: ") + error.what());
  }
  texts.clear();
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
      return 1;
    }
  }
  return report.SlowerBeyondThreshold() ? Compare::kExitSlower : 0;
}

}  // namespace History
