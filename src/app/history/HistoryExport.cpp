#include "app/history/HistoryExport.h"

#include "app/history/FilteredSeries.h"
#include "app/history/HistoryViews.h"
#include "app/history/ProgressLine.h"

namespace History {

using nlohmann::json;

// The export's first lines, one line per series, and its end: each series
// is read, written and let go before the next.
void ExportJson(TStore& store, std::ostream& out, const TFilter& filter, std::ostream* progress) {
  out << "{\n  \"history_export\": " << kExportVersion
      << ",\n  \"program\": \"kolmira-bench\",\n  \"series\": [";
  TProgressLine line(progress, "export");
  std::int64_t written = 0;
  ForEachPassing(store, filter, [&](const TStoredSeries& series) {
    json entry = SeriesJson(series);
    entry["result"] = store.Result(series.Id);
    out << (written == 0 ? "\n    " : ",\n    ")
        << entry.dump(-1, ' ', false, json::error_handler_t::replace);
    line.Show(++written);
  });
  out << (written == 0 ? "]\n}\n" : "\n  ]\n}\n");
}

void ExportCsv(TStore& store, std::ostream& out, const TFilter& filter, std::ostream* progress) {
  PrintCsvHeader(out);
  TProgressLine line(progress, "export");
  std::int64_t written = 0;
  ForEachPassing(store, filter, [&](const TStoredSeries& series) {
    PrintCsvRuns(out, series, store.Result(series.Id));
    line.Show(++written);
  });
}

}  // namespace History
