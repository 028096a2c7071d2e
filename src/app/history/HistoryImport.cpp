#include "app/history/HistoryImport.h"

#include "app/compare/ResultFile.h"
#include "app/history/ImportReader.h"
#include "app/history/ProgressLine.h"
#include "app/io/Printable.h"

namespace History {

namespace {

struct TCounts {
  std::int64_t Stored = 0;
  std::int64_t Already = 0;  // stored already, by UUID or result
};

// The end of a failed file's line: what of it is in the store all the same.
std::string StoredBefore(const TCounts& file) {
  const std::int64_t taken = file.Stored + file.Already;
  if (taken == 0) return {};
  if (taken == 1) return "; the series before it is in the store";
  return "; the " + Grouped(taken) + " series before it are in the store";
}

void PrintTotal(std::ostream& out, const TCounts& all, std::size_t files, std::size_t failed) {
  out << "imported " << Grouped(all.Stored) << " series";
  if (all.Already > 0) out << " (" << Grouped(all.Already) << " stored already)";
  out << " from " << Grouped(std::int64_t(files)) << (files == 1 ? " file" : " files");
  if (failed > 0) out << "; " << Grouped(std::int64_t(failed)) << " failed";
  out << '\n';
}

}  // namespace

bool ImportFiles(TStore& store, const std::vector<std::string>& files,
                 const std::optional<std::string>& label, std::ostream& out, std::ostream& err,
                 std::ostream* progress) {
  TCounts all;
  std::size_t failed = 0;
  TProgressLine line(progress, "import");
  for (const std::string& file : files) {
    TCounts counts;
    try {
      // A result is held whole, parsed: as compare reads one, a document
      // past kMaxResultFileBytes would take gigabytes of memory. An export
      // holds one series at a time, each within the same bound.
      ReadSeries(file, label, Runner::Compare::kMaxResultFileBytes, [&](TNewSeries&& series) {
        const TAppended appended = store.Append(series);
        ++(appended.Added ? counts.Stored : counts.Already);
        line.Show(all.Stored + all.Already + counts.Stored + counts.Already);
      });
    } catch (const EImportFile& error) {
      line.Clear();
      err << "kolmira-bench history import: " << App::Printable(file) << ": " << error.what()
          << StoredBefore(counts) << '\n';
      ++failed;
    }
    all.Stored += counts.Stored;
    all.Already += counts.Already;
  }
  line.Clear();
  PrintTotal(out, all, files.size(), failed);
  return failed == 0;
}

}  // namespace History
