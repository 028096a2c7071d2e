// kolmira-fleet-scale: a fleet's history at scale (100 machine keys of
// 1,000 series each, 100 runs a series: 10,000,000 runs) in a PostgreSQL
// database on a private server (tests/pg/private-postgres.sh, a socket in
// a temporary directory) and in an SQLite store beside it, and what the
// fleet's commands cost there, each run as kolmira-bench from outside with
// its time and peak memory (ru_maxrss from wait4), the median of
// --repeat runs with the fastest and the slowest:
//   - a push of one series: `history push` when kolmira-bench has it,
//     else the append of one series of 100 runs in this process (said so);
//   - `history --machine KEY` (every series of one key);
//   - `history check`;
//   - the fleet table `history --label A --label B`, and `history
//     --by-machine`.
// The stores are filled fast, with the rows made once and written in bulk
// (COPY for the server, one transaction for SQLite): filling 10,000,000 runs
// a series at a time would take hours and measure nothing of interest.
//
//   kolmira-fleet-scale [--dir DIR] [--machines N] [--series N] [--runs N]
//                       [--repeat N] [--no-postgres] [--no-sqlite] [--bench PATH]
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/history/store/OpenStore.h"
#include "app/history/store/RunRows.h"
#include "app/history/store/SeriesRecord.h"
#include "app/history/store/sqlite/Sqlite.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/SeriesJson.h"
#include "common/Command.h"
#include "synthetic/SyntheticEnvironment.h"
#include "synthetic/SyntheticSeries.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
namespace Sql = History::Sql;

constexpr int kLabels = 10;   // each machine's series go through 10 labels, a block each
constexpr int kVariants = 5;  // distinct run lists per machine and label

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts from 1 for the reader: label 0 is "driver 1" and label 9, the newest block, is "driver
// 10".
std::string Label(int label) { return "driver " + std::to_string(label + 1); }

std::string Cpu(int machine) { return "CPU model " + std::to_string(machine); }

// Turns a count of minutes into a timestamp without a calendar: every month has 28 days, so no
// date is invalid. Minute 1440 is 2026-01-02T00:00:00Z, minute 40320 is 2026-02-01T00:00:00Z and
// minute 99999 is 2026-03-14T10:39:00Z. The padded fields make text order the same as time order.
std::string TimeAt(long minute) {
  char time[96];
  std::snprintf(time, sizeof time, "2026-%02ld-%02ldT%02ld:%02ld:00Z", 1 + minute / (28 * 1440),
                1 + minute / 1440 % 28, minute / 60 % 24, minute % 60);
  return time;
}

// A valid series of `runs` runs (2 % noise) on machine `machine`: each label
// is up to 2 % faster or slower than the first.
json Series(std::size_t runs, int machine, int label, long minute, std::mt19937_64& random) {
  Model::TSeries series = Perf::SyntheticSeries();
  // The label's factor cycles through 0.99, 1.00 and 1.01, and each machine is 0.1 % slower than
  // the one before. Machine 0 centres on 39600, 40000 and 40400 us for labels 0, 1 and 2; machine
  // 10 with label 2 on 40804 us.
  const double level = 40000 * (1 + 0.01 * double(label % 3 - 1)) * (1 + 0.001 * machine);
  std::normal_distribution<double> noise(level, level * 0.02);
  std::vector<double> us;
  for (std::size_t i = 0; i < runs; ++i) {
    series.Runs.push_back(Perf::SyntheticRun(static_cast<std::int64_t>(noise(random))));
    // Read back from the stored run, not from the draw, so that the median and interval below
    // agree with the times in the document.
    us.push_back(double(series.Runs.back().ElapsedUs));
  }
  std::sort(us.begin(), us.end());
  Model::TPrecision& precision = series.Precision.emplace();
  precision.Runs = int(runs);
  precision.Seconds = double(runs) * 0.05;
  // For an even count this is the upper of the two middle values. With 100 runs the median is
  // element 50 and the interval runs from element 45 to element 55; with 2 runs they are elements
  // 1, 0 and 1, still inside the vector.
  precision.MedianUs = us[us.size() / 2];
  precision.IntervalUs = Model::TInterval{us[us.size() * 45 / 100], us[us.size() * 55 / 100]};
  series.Environment = Perf::SyntheticEnvironment(Cpu(machine), 8, TimeAt(minute));
  return Perf::SyntheticJson(series);
}

// COPY's text format: a backslash, tab, newline or carriage return in a
// value is escaped; \N is NULL.
std::string CopyText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

template <typename T>
std::string CopyValue(const std::optional<T>& value) {
  // Returned without passing through CopyText, which would double the backslash and turn the NULL
  // into text. A real string of those two characters does go through it, so the two stay distinct.
  if (!value) return "\\N";
  if constexpr (std::is_same_v<T, std::string>) {
    return CopyText(*value);
  } else if constexpr (std::is_same_v<T, bool>) {
    // bool is an arithmetic type too, so it has to be caught before the last branch, where
    // to_string would write 1 or 0.
    return *value ? "t" : "f";
  } else if constexpr (std::is_floating_point_v<T>) {
    char text[40];
    // 17 significant digits are enough for a double to be read back as exactly the same value.
    std::snprintf(text, sizeof text, "%.17g", *value);
    return text;
  } else {
    return std::to_string(*value);
  }
}

using History::TRunRow;

// A run's columns after series_id, as COPY and SQLite take them.
struct TRunColumns {
  // The same run in two forms: the SQLite fill binds the fields of Row one by one, the PostgreSQL
  // fill sends CopyLine as it is.
  TRunRow Row;
  std::string CopyLine;  // "\tposition\t...\n" without the series id
};

// Splits each run once per template, so the fills only repeat finished rows. The order of the
// fields appended here must match the column list of the COPY runs statement in FillPostgres,
// since COPY's text format matches by position alone.
std::vector<TRunColumns> RunColumns(const json& result) {
  std::vector<TRunColumns> runs;
  std::int64_t position = 0;
  for (const json& run : result.at("runs")) {
    TRunColumns columns{History::SplitRun(run), {}};
    const TRunRow& r = columns.Row;
    std::string line = "\t" + std::to_string(position++);
    for (const std::string& value :
         {CopyValue(r.Run), CopyValue(r.Score), CopyValue(r.PreciseScore),
          CopyValue(r.ElapsedTicksMs), CopyValue(r.ElapsedUs)})
      line += "\t" + value;
    // The phases are there together or not at all: a run without them still writes one NULL per
    // phase, which keeps the later columns in place.
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
      line += "\t" + (r.PhasesUs ? std::to_string((*r.PhasesUs)[p]) : std::string("\\N"));
    line += "\t" + CopyValue(r.Valid) + "\t" + CopyValue(r.InvalidReasons) + "\t" +
            CopyValue(r.Rest) + "\n";
    columns.CopyLine = std::move(line);
    runs.push_back(std::move(columns));
  }
  return runs;
}

// A connection to the server that throws on any failure, for the fill.
class TPg {
 public:
  explicit TPg(const std::string& conninfo) : Conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(Conn_) != CONNECTION_OK) Fail("connecting");
  }
  ~TPg() { PQfinish(Conn_); }
  TPg(const TPg&) = delete;
  TPg& operator=(const TPg&) = delete;

  // Accepts rows as well as a plain completion, because the setval call is a SELECT; the rows
  // themselves are dropped. The result can be cleared before Fail, which takes its message from
  // the connection.
  void Exec(const char* sql) {
    PGresult* result = PQexec(Conn_, sql);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(sql);
  }
  // Puts the connection into copy mode. From here until EndCopy it carries data for this one
  // table, so no Exec may come between them.
  void BeginCopy(const char* sql) {
    PGresult* result = PQexec(Conn_, sql);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COPY_IN) Fail(sql);
  }
  // The text may end anywhere, even inside a row, as the server splits the stream on newlines
  // itself. The length is passed as an int, which the callers respect by sending soon after a
  // chunk passes 1 MiB.
  void Put(const std::string& text) {
    if (PQputCopyData(Conn_, text.data(), int(text.size())) != 1) Fail("COPY data");
  }
  void EndCopy() {
    // The null message ends the COPY normally; any text there would make the server abandon it.
    if (PQputCopyEnd(Conn_, nullptr) != 1) Fail("COPY end");
    // A rejected row shows up in these results, not necessarily in Put. They must be read until
    // null, or the connection would not take the next command.
    for (PGresult* result; (result = PQgetResult(Conn_)) != nullptr;) {
      const ExecStatusType status = PQresultStatus(result);
      PQclear(result);
      if (status != PGRES_COMMAND_OK) Fail("COPY");
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + PQerrorMessage(Conn_));
  }
  PGconn* Conn_;
};

struct TFill {
  std::size_t Machines = 100;
  std::size_t Series = 1000;  // per machine
  std::size_t Runs = 100;
};

// The stores' rows, made once: every series of every machine, the machines
// taking turns (each night every machine runs once), each machine's labels
// in blocks of Series / kLabels.
class TFiller {
 public:
  // Makes Machines x 10 x 5 templates, by default 5,000 series with 500,000 runs in place of
  // 10,000,000, and splits their runs at once. The nesting of the loops (machine, label, variant)
  // is the layout that TemplateOf computes, so the two must change together.
  TFiller(const TFill& fill, std::mt19937_64& random) : Fill_(fill) {
    for (std::size_t m = 0; m < fill.Machines; ++m)
      for (int l = 0; l < kLabels; ++l)
        for (int v = 0; v < kVariants; ++v) {
          Templates_.push_back(Series(fill.Runs, int(m), l, 0, random));
          Runs_.push_back(RunColumns(Templates_.back()));
        }
  }

  std::size_t Count() const { return Fill_.Machines * Fill_.Series; }

  // Series `n` (0 is the oldest): its template and its record.
  std::size_t TemplateOf(std::size_t n) const {
    // At the default sizes, series 25307 is machine 7 on its night 253. That night lies in label
    // block 253 * 10 / 1000 = 2 and uses variant 253 % 5 = 3, which gives template (7 * 10 + 2) *
    // 5 + 3 = 363.
    const std::size_t machine = n % Fill_.Machines;
    const std::size_t index = n / Fill_.Machines;
    const std::size_t label = index * kLabels / Fill_.Series;
    return (machine * kLabels + label) * kVariants + index % kVariants;
  }
  // Copies the template and gives it a minute of its own, so series that share a run list still
  // differ in their time. By default series n and n + 500 use the same template while they stay in
  // one label block.
  History::TSeriesRecord Record(std::size_t n) const {
    json result = Templates_[TemplateOf(n)];
    result["environment"]["time_utc"] = TimeAt(long(n));
    const std::size_t index = n / Fill_.Machines;
    return History::RecordOf(
        {std::move(result), Label(int(index * kLabels / Fill_.Series)), {}, std::nullopt});
  }
  // The reference points into the filler, which has to outlive the loop over it.
  const std::vector<TRunColumns>& Runs(std::size_t n) const { return Runs_[TemplateOf(n)]; }

 private:
  TFill Fill_;
  std::vector<json> Templates_;
  // Parallel to Templates_: one index from TemplateOf picks the document and its split runs.
  std::vector<std::vector<TRunColumns>> Runs_;
};

// Opening the store once in Append mode and closing it leaves a file with the tables the
// statements below need. The raw handle is opened only after that, and writes past the store's own
// Append.
void FillSqlite(const std::string& path, const TFiller& filler) {
  { History::TSqliteStore made(path, History::TAccess::Append); }
  Sql::TDatabase db(path, Sql::TOpen::ReadWrite);
  db.Execute("PRAGMA synchronous = OFF");
  Sql::TTransaction transaction(db);
  // command_line is a literal NULL, so from machine_key on the parameter number is one less than
  // the column's place: 15 parameters for 16 columns.
  Sql::TStatement series(db,
                         "INSERT INTO series (id, uuid, digest, stored_utc, time_utc, label, "
                         "command_line, machine_key, runs, median_score, precise_score, "
                         "interval_low, interval_high, valid, invalid_reasons, document) VALUES "
                         "(?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                         "?15)");
  Sql::TStatement run(db,
                      "INSERT INTO runs (series_id, position, run, score, precise_score, "
                      "elapsed_ticks_ms, elapsed_us, preparation_us, ellipses_us, "
                      "rectangles_us, lines_us, tour_us, valid, invalid_reasons, rest) VALUES "
                      "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  for (std::size_t n = 0; n < filler.Count(); ++n) {
    const History::TSeriesRecord r = filler.Record(n);
    // Ids are assigned here from 1, oldest series first, so the runs can name their series without
    // asking the database. FillPostgres numbers them alike.
    const auto id = std::int64_t(n + 1);
    series.Bind(1, id).Bind(2, r.Uuid).Bind(3, r.Digest).Bind(4, r.StoredUtc).Bind(5, r.TimeUtc);
    series.Bind(6, r.Label).Bind(7, r.Summary.MachineKey).Bind(8, r.Summary.Runs);
    series.Bind(9, r.Summary.MedianScore).Bind(10, r.Summary.PreciseScore);
    series.Bind(11, r.Summary.IntervalLow)
        .Bind(12, r.Summary.IntervalHigh)
        .Bind(13, r.Summary.Valid);
    series.Bind(14, r.InvalidReasons).Bind(15, r.Document);
    series.Run();
    std::int64_t position = 0;
    for (const TRunColumns& columns : filler.Runs(n)) {
      const TRunRow& row = columns.Row;
      run.Bind(1, id).Bind(2, position++).Bind(3, row.Run).Bind(4, row.Score);
      run.Bind(5, row.PreciseScore).Bind(6, row.ElapsedTicksMs).Bind(7, row.ElapsedUs);
      for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
        if (row.PhasesUs) {
          run.Bind(8 + int(p), (*row.PhasesUs)[p]);
        } else {
          // SQLite keeps bound values when a statement is reset, so a run without phases binds its
          // NULLs explicitly and does not rely on the parameters being empty.
          run.BindNull(8 + int(p));
        }
      }
      // SQLite has no boolean type: true and false become 1 and 0, and an unset value stays NULL.
      const std::optional<std::int64_t> valid =
          row.Valid ? std::optional<std::int64_t>(*row.Valid ? 1 : 0) : std::nullopt;
      run.Bind(13, valid).Bind(14, row.InvalidReasons).Bind(15, row.Rest);
      run.Run();
    }
  }
  transaction.Commit();
}

// Needs the tables to exist already; main has `history migrate` make them. One connection carries
// one COPY at a time, so all series go first and a second pass over the same numbering sends their
// runs.
void FillPostgres(const std::string& conninfo, const TFiller& filler) {
  TPg pg(conninfo);
  pg.Exec("BEGIN");
  pg.BeginCopy(
      "COPY series (id, uuid, digest, stored_utc, time_utc, label, command_line, machine_key, "
      "runs, median_score, precise_score, interval_low, interval_high, valid, invalid_reasons, "
      "document) FROM STDIN");
  std::string chunk;
  for (std::size_t n = 0; n < filler.Count(); ++n) {
    const History::TSeriesRecord r = filler.Record(n);
    const std::optional<bool>& valid = r.Summary.Valid;
    // The fields follow the column list above by position. The fixed \N is command_line, NULL as
    // in the SQLite store, and free text goes through CopyText so that a tab or newline in it
    // cannot end the field or the row.
    chunk += std::to_string(n + 1) + "\t" + r.Uuid + "\t" + r.Digest + "\t" + r.StoredUtc + "\t" +
             r.TimeUtc + "\t" + CopyValue(r.Label) + "\t\\N\t" + CopyValue(r.Summary.MachineKey) +
             "\t" + std::to_string(r.Summary.Runs) + "\t" + CopyValue(r.Summary.MedianScore) +
             "\t" + CopyValue(r.Summary.PreciseScore) + "\t" + CopyValue(r.Summary.IntervalLow) +
             "\t" + CopyValue(r.Summary.IntervalHigh) + "\t" + CopyValue(valid) + "\t" +
             CopyText(r.InvalidReasons) + "\t" + CopyText(r.Document) + "\n";
    // Sending in pieces of about 1 MiB keeps the whole load out of this process's memory without a
    // library call for every row.
    if (chunk.size() > (1 << 20)) {
      pg.Put(chunk);
      chunk.clear();
    }
  }
  pg.Put(chunk);
  // The same string collects the runs next; series lines left in it would be sent into the wrong
  // table.
  chunk.clear();
  pg.EndCopy();
  pg.BeginCopy(
      "COPY runs (series_id, position, run, score, precise_score, elapsed_ticks_ms, elapsed_us, "
      "preparation_us, ellipses_us, rectangles_us, lines_us, tour_us, valid, invalid_reasons, "
      "rest) FROM STDIN");
  for (std::size_t n = 0; n < filler.Count(); ++n) {
    const std::string id = std::to_string(n + 1);
    // CopyLine starts with a tab, so the id only has to be put in front: the first run of series
    // 42 begins with "42", a tab and "0".
    for (const TRunColumns& columns : filler.Runs(n)) chunk += id + columns.CopyLine;
    if (chunk.size() > (1 << 20)) {
      pg.Put(chunk);
      chunk.clear();
    }
  }
  pg.Put(chunk);
  pg.EndCopy();
  // The COPY supplied its own ids, which does not advance the column's sequence. Without this the
  // next insert that leaves the id to the database would get 1 and collide; after 100,000 series
  // it gets 100001.
  pg.Exec("SELECT setval(pg_get_serial_sequence('series', 'id'), (SELECT max(id) FROM series))");
  // VACUUM cannot run inside a transaction block, so the load is committed before it.
  pg.Exec("COMMIT");
  // What autovacuum would do soon after such a load: the planner's
  // statistics and the visibility map that index-only scans need.
  pg.Exec("VACUUM ANALYZE series");
  pg.Exec("VACUUM ANALYZE runs");
}

using Perf::RunCommand;
using Perf::TOutside;

// Takes the runs by value because it sorts them, and needs at least one. The peak and the exit
// status are those of the median run; for an even count that is the slower of the middle two. The
// goal is printed beside the figure and not compared with it.
void PrintFigure(const std::string& store, const std::string& what, std::vector<TOutside> runs,
                 const char* goal) {
  std::sort(runs.begin(), runs.end(),
            [](const TOutside& a, const TOutside& b) { return a.Seconds < b.Seconds; });
  const TOutside& median = runs[runs.size() / 2];
  char peak[32] = "in this process";
  // Measure passes a peak of 0 for an append timed inside this program, where there is no child to
  // measure.
  if (median.PeakKiB > 0)
    std::snprintf(peak, sizeof peak, "peak %6.1f MB", double(median.PeakKiB) / 1024);
  std::printf("%-10s %-40s %8.1f ms (%6.1f .. %6.1f)  %s  exit %d  (goal %s)\n", store.c_str(),
              what.c_str(), median.Seconds * 1000, runs.front().Seconds * 1000,
              runs.back().Seconds * 1000, peak, median.Status, goal);
}

// Runs the repeats one after another, so that they do not compete with each other for the store or
// the processor.
std::vector<TOutside> Repeat(int times, const std::vector<std::string>& args) {
  std::vector<TOutside> runs;
  for (int i = 0; i < times; ++i) runs.push_back(RunCommand(args));
  return runs;
}

// Whether kolmira-bench has `history push`: its help lists the command.
bool HasPush(const std::string& bench) {
  FILE* help = popen((bench + " history --help 2>/dev/null").c_str(), "r");
  if (help == nullptr) return false;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, help)) > 0;) text.append(buffer, n);
  pclose(help);
  // Accepts the full command name or a line of an indented list of subcommands. The newline and
  // two spaces keep the word "push" in running text from counting.
  return text.find("history push") != std::string::npos ||
         text.find("\n  push") != std::string::npos;
}

// The figures of one store, `target` as --history takes it.
void Measure(const std::string& bench, const std::string& name, const std::string& target,
             const std::string& dir, const TFill& fill, int repeat, std::mt19937_64& random) {
  // The fill used minutes 0 to next - 1, so the series added below are newer than all of it, each
  // repeat by one more minute.
  const long next = long(fill.Machines * fill.Series);
  const bool server = target.rfind("postgres", 0) == 0;
  if (server && HasPush(bench)) {
    std::vector<TOutside> runs;
    for (int i = 0; i < repeat; ++i) {
      // Each repeat gets a local store with one series of its own time, so every push has
      // something new to send. The inner block closes that store before the command opens it, and
      // making it is not part of the timed command.
      const std::string local = dir + "/local-" + std::to_string(i) + ".db";
      {
        History::TSqliteStore store(local, History::TAccess::Append);
        store.Append({Series(100, 0, 0, next + i, random), std::string("pushed")});
      }
      runs.push_back(RunCommand({bench, "history", "push", "--to", target, "--history", local}));
    }
    PrintFigure(name, "history push (one series of 100 runs)", runs, "< 100 ms");
  } else {
    std::vector<TOutside> runs;
    for (int i = 0; i < repeat; ++i) {
      // Made before the clock starts. Opening the store is inside the timed part, since a command
      // would have to open it too.
      const json series = Series(100, 0, 0, next + i, random);
      const auto start = Clock::now();
      const auto store = History::OpenStore(target, History::TAccess::Append);
      store->Append({series, std::string("appended")});
      runs.push_back({Seconds(start), 0, 0});
    }
    PrintFigure(
        name,
        std::string("append of one series of 100 runs") + (server ? " (no history push yet)" : ""),
        runs, server ? "< 100 ms" : "-");
  }
  // The key is read from a stored record and not rebuilt here, so the command is asked for a key
  // the store really holds. The series added above are all of machine 0.
  const std::string key =
      *History::OpenStore(target, History::TAccess::Read)->Find("latest").Summary.MachineKey;
  PrintFigure(name, "history --machine KEY (1,000 series)",
              Repeat(repeat, {bench, "history", "--history", target, "--machine", key}),
              "< 200 ms");
  PrintFigure(name, "history check",
              Repeat(repeat, {bench, "history", "check", "--history", target}), "< 300 ms");
  // Labels 8 and 9 are "driver 9" and "driver 10", the two newest blocks. At the default sizes
  // each holds 100 series of every machine, so the table is made from 20,000 series.
  PrintFigure(name, "history --label A --label B (fleet table)",
              Repeat(repeat, {bench, "history", "--history", target, "--label", Label(8), "--label",
                              Label(9)}),
              "< 1 s");
  PrintFigure(name, "history --by-machine",
              Repeat(repeat, {bench, "history", "--history", target, "--by-machine"}), "-");
}

// Returns the first line without its newline, or an empty string if the file cannot be read.
std::string PasswordOf(const std::string& dir) {
  std::ifstream file(dir + "/password");
  std::string password;
  std::getline(file, password);
  return password;
}

}  // namespace

// Prepares the server and its tables, fills both stores in a child, then measures each store from
// this process and stops the server. The order matters: the COPY needs the migrated tables, and
// the commands need the finished stores.
int main(int argc, char** argv) {
  std::string dir = "/tmp/kolmira-fleet-scale";
  TFill fill;
  int repeat = 5;
  bool noPostgres = false;
  bool noSqlite = false;
  std::string bench = KOLMIRA_BENCH_EXE;
  CLI::App cli("Times the fleet's history commands on 10,000,000 runs in both stores.");
  cli.add_option("--dir", dir, "where the stores and the server go (made again)");
  cli.add_option("--machines", fill.Machines, "machine keys (default 100)");
  // At least one series for each label, so that no label block is empty.
  cli.add_option("--series", fill.Series, "series per machine key (default 1,000)")
      ->check(CLI::Range(std::size_t{kLabels}, std::size_t{1} << 24));
  cli.add_option("--runs", fill.Runs, "runs per series (default 100)")
      ->check(CLI::Range(std::size_t{2}, std::size_t{100000}));
  // PrintFigure takes a median, so there has to be at least one run.
  cli.add_option("--repeat", repeat, "runs of each command (default 5)")
      ->check(CLI::Range(1, 1000));
  cli.add_flag("--no-postgres", noPostgres, "the SQLite store only");
  cli.add_flag("--no-sqlite", noSqlite, "the server only");
  cli.add_option("--bench", bench, "the kolmira-bench to time (default: this build's)");
  CLI11_PARSE(cli, argc, argv);
  // Everything under --dir is deleted before the start. The fills number their rows from 1 and
  // would collide with those of an earlier run.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The fixed seed makes the same series on every run. The fill advances the child's copy of the
  // generator, so what Measure draws does not depend on the size of the fill.
  std::mt19937_64 random(42);

  const std::string db = dir + "/history.db";
  const std::string pgDir = dir + "/pg";
  const std::string script = std::string(KOLMIRA_SOURCE_DIR) + "/tests/pg/private-postgres.sh";
  // The URL names no host before the slash; the host parameter gives a directory instead, which
  // libpq takes as the place of the server's Unix socket.
  const std::string target = "postgresql://kolmira@/fleet?host=" + pgDir;
  int status = 0;
  try {
    if (!noPostgres) {
      if (std::system((script + " start " + pgDir + " >/dev/null").c_str()) != 0)
        throw std::runtime_error("the private server did not start (" + script + ")");
      // The password through the environment, so no command line shows it.
      setenv("PGPASSWORD", PasswordOf(pgDir).c_str(), 1);
      {
        // Connects to the postgres database because fleet does not exist yet. libpq finds the
        // password in PGPASSWORD, which the commands started later inherit. The block closes this
        // connection before the fork below.
        TPg admin("host=" + pgDir + " user=kolmira dbname=postgres");
        admin.Exec("CREATE DATABASE fleet");
      }
      if (RunCommand({bench, "history", "migrate", "--history", target}).Status != 0)
        throw std::runtime_error("history migrate failed on " + target);
    }
    // Filled in a child, so that this process stays small and the commands'
    // children, forked from it, start small too (ru_maxrss counts what a
    // child had before its exec).
    std::fflush(stdout);
    const pid_t filling = fork();
    if (filling == 0) {
      // The child handles its own exceptions. One that escaped would reach the outer handler in
      // the child as well, which would then go on to stop the server its parent still uses.
      try {
        auto started = Clock::now();
        const TFiller filler(fill, random);
        std::printf("rows: %zu series of %zu runs on %zu machine keys, made in %.1f s\n",
                    filler.Count(), fill.Runs, fill.Machines, Seconds(started));
        if (!noSqlite) {
          started = Clock::now();
          FillSqlite(db, filler);
          std::printf("sqlite: filled in %.1f s, %.0f MB\n", Seconds(started),
                      double(std::filesystem::file_size(db)) / 1e6);
        }
        if (!noPostgres) {
          started = Clock::now();
          FillPostgres("host=" + pgDir + " user=kolmira dbname=fleet", filler);
          std::printf("postgres: filled (COPY, then VACUUM ANALYZE) in %.1f s\n", Seconds(started));
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "kolmira-fleet-scale: filling: %s\n", error.what());
        std::fflush(stdout);
        _exit(1);
      }
      // _exit does not flush stdio, so the lines printed above would be lost without this when
      // stdout is a pipe or a file.
      std::fflush(stdout);
      _exit(0);
    }
    int filled = 0;
    // Nothing is measured until the child has ended. Death by a signal counts as a failure just
    // like exit 1, so a half-filled store gives no figures.
    if (waitpid(filling, &filled, 0) != filling || !WIFEXITED(filled) || WEXITSTATUS(filled) != 0)
      throw std::runtime_error("filling the stores failed");
    if (!noSqlite) Measure(bench, "sqlite", db, dir, fill, repeat, random);
    if (!noPostgres) Measure(bench, "postgres", target, dir, fill, repeat, random);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kolmira-fleet-scale: %s\n", error.what());
    status = 1;
  }
  // Placed after the try block so that the server is stopped after a failure too. The result of
  // the stop is ignored and leaves the exit status as it was.
  if (!noPostgres) std::system((script + " stop " + pgDir + " >/dev/null 2>&1").c_str());
  return status;
}
