#include "app/compare/ResultFile.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/compare/DocumentReader.h"
#include "app/io/InputFile.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"
#include "app/result/RunRecord.h"
#include "app/result/SeriesJson.h"
#include "app/stats/Statistics.h"

namespace Runner::Compare {
namespace {

namespace Key = Model::Key;

using nlohmann::json;

// The programs that write this format: the runner, and perf's floor
// replica, which prints its runs through the same report.
constexpr const char* kPrograms[] = {"kolmira-bench", "kolmira-floor"};

constexpr std::int64_t kMaxScore = 2147483647;  // the runner's score is 32 bits

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw TResultError(App::Printable(path) + ": " + what);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string ProgramOf(const std::string& path, const json& document) {
  const auto known = [](const json& name) {
    return std::any_of(std::begin(kPrograms), std::end(kPrograms),
                       [&](const char* program) { return name == program; });
  };
  if (!document.is_object() || !document.contains(Key::kProgram) || !known(document[Key::kProgram]))
    Fail(path, "not a kolmira-bench result (no \"program\": \"kolmira-bench\")");
  return document[Key::kProgram].get<std::string>();
}

// A time in microseconds: a whole number from 0 to kMaxRunUs. `field`
// names it ("run 3: field \"elapsed_us\""); it is called only when a check
// fails, so that a good run costs no text.
template <typename TField>
std::int64_t Microseconds(const std::string& path, const TScalar& value, const TField& field) {
  if (value.Kind == TScalar::TKind::Missing) Fail(path, field() + " is missing");
  if (!value.IsNumber()) Fail(path, field() + " is not a number");
  const double us = value.Value();
  if (us < 0) Fail(path, field() + " is negative");
  if (us > double(kMaxRunUs)) {
    Fail(path, field() + " is " + value.Text() + ", more than an hour (" +
                   std::to_string(kMaxRunUs) + ")");
  }
  if (us != std::floor(us))
    Fail(path, field() + " is " + value.Text() + ", not whole microseconds");
  return std::int64_t(us);
}

// The run's total and its phases, in milliseconds, appended to the
// measures; a run must take time, and its phases fit in it.
void ReadTimes(const std::string& path, const TRunFields& run, const std::string& where,
               TResult& result) {
  const auto field = [&](const char* key) { return where + "field " + Quoted(key); };
  const auto phase = [&](const char* key) {
    return where + Key::kPhasesUs + ": field " + Quoted(key);
  };
  if (!run.HasPhases) Fail(path, field(Key::kPhasesUs) + " is missing");
  if (!run.PhasesIsObject) Fail(path, field(Key::kPhasesUs) + " is not an object");
  const std::int64_t elapsed =
      Microseconds(path, run.ElapsedUs, [&] { return field(Key::kElapsedUs); });
  if (elapsed == 0) Fail(path, field(Key::kElapsedUs) + " is 0, and a run takes time");
  const auto within = [&] {
    return ", more than the run's " + Quoted(Key::kElapsedUs) + " (" + std::to_string(elapsed) +
           ")";
  };
  std::int64_t sum = 0;
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    const char* name = Unit1::kRunPhases[p].Name;
    const std::int64_t us = Microseconds(path, run.PhaseUs[p], [&] { return phase(name); });
    if (us > elapsed) Fail(path, phase(name) + " is " + std::to_string(us) + within());
    sum += us;
    result.Measures[p].Ms.push_back(double(us) / 1000);
  }
  if (sum > elapsed) {
    Fail(path, where + Key::kPhasesUs + ": the phases add up to " + std::to_string(sum) + within());
  }
  result.Measures.back().Ms.push_back(double(elapsed) / 1000);
}

// The run's score when it has one: a whole number in the runner's range.
std::optional<double> Score(const std::string& path, const TRunFields& run,
                            const std::string& where) {
  if (!run.Score.IsNumber()) return std::nullopt;
  const double score = run.Score.Value();
  if (score < 0 || score > double(kMaxScore) || score != std::floor(score)) {
    Fail(path, where + "field " + Quoted(Key::kScore) + " is " + run.Score.Text() +
                   ", not a whole number from 0 to " + std::to_string(kMaxScore));
  }
  return score;
}

// The runner's own verdict on the series, when the file has one.
void ReadValidity(const json& document, TResult& result) {
  if (document.contains(Key::kValid) && document[Key::kValid].is_boolean())
    result.Valid = document[Key::kValid].get<bool>();
  const auto reasons = document.find(Key::kInvalidReasons);
  if (reasons == document.end() || !reasons->is_array()) return;
  for (const json& reason : *reasons)
    if (reason.is_string()) result.InvalidReasons.push_back(reason.get<std::string>());
}

// The runs' field, once the runs themselves have been read: a list of at
// least as many as `readFor` takes.
void CheckRuns(const std::string& path, const TDocument& document, TReadFor readFor) {
  const std::string field = "field " + Quoted(Key::kRuns);
  if (!document.Root.contains(Key::kRuns)) Fail(path, field + " is missing");
  if (!document.Root[Key::kRuns].is_array()) Fail(path, field + " is not a list");
  const std::size_t runs = document.RunCount;
  if (runs < FewestRuns(readFor)) {
    Fail(path, "has " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                   "; comparing needs at least " + std::to_string(FewestRuns(readFor)));
  }
}

// Takes each run as the parser completes it: checked, its times kept, the
// rest dropped. The first bad run is reported once the whole file is known
// to be a result (a file that is not one says so first).
class TRunCollector {
 public:
  TRunCollector(const std::string& path, TResult& result) : Path(path), Result(result) {
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
      result.Measures.push_back({Unit1::kRunPhases[p].Name, {}});
    result.Measures.push_back({"total", {}});
  }
  void Take(std::size_t index, const TRunFields& run) {
    if (!FirstError.empty()) return;
    const std::string where = "run " + std::to_string(index + 1) + ": ";
    try {
      if (!run.IsObject) Fail(Path, where + "not an object");
      ReadTimes(Path, run, where, Result);
      if (run.Valid.Kind == TScalar::TKind::Boolean && !run.Valid.Boolean) ++Result.InvalidRuns;
      if (const auto score = Score(Path, run, where)) Scores.push_back(*score);
      ++Runs;
    } catch (const TResultError& error) {
      FirstError = error.what();
    }
  }
  void Finish() {
    if (!FirstError.empty()) throw TResultError(FirstError);
    if (Scores.size() == Runs) Result.MedianScore = Model::Median(Scores);
  }

 private:
  const std::string& Path;
  TResult& Result;
  std::vector<double> Scores;
  std::size_t Runs = 0;
  std::string FirstError;
};

// The summary's split of one phase (or the run): a part missing or null is
// not known; any other value than a whole number is a fault, named.
Model::TCpuSplit SplitOf(const std::string& path, const json& object, const std::string& field) {
  Model::TCpuSplit split;
  if (!object.is_object()) return split;
  const std::pair<const char*, std::optional<std::int64_t> Model::TCpuSplit::*> parts[] = {
      {Key::kClient, &Model::TCpuSplit::Client},
      {Key::kCpuXServer, &Model::TCpuSplit::Server},
      {Key::kCpuWindowManager, &Model::TCpuSplit::Manager},
      {Key::kLeft, &Model::TCpuSplit::Left}};
  for (const auto& [key, member] : parts) {
    const json value = object.value(key, json());
    if (value.is_null()) continue;
    if (!value.is_number_integer()) {
      Fail(path, App::Printable(field + "." + key + " is " + value.dump() +
                                ", not a whole number of microseconds or null"));
    }
    split.*member = value.get<std::int64_t>();
  }
  return split;
}

void ReadSplit(const std::string& path, const json& root, TResult& result) {
  const json summary = root.value(Key::kSummary, json());
  if (!summary.is_object()) return;
  const std::string field = std::string(Key::kSummary) + ".";
  const json phases = summary.value(Key::kPhasesCpuUs, json());
  for (std::size_t p = 0; p < Model::kPhaseCount && phases.is_object(); ++p) {
    const char* name = Unit1::kRunPhases[p].Name;
    result.Split[p] =
        SplitOf(path, phases.value(name, json()), field + Key::kPhasesCpuUs + "." + name);
  }
  result.Split[Model::kPhaseCount] =
      SplitOf(path, summary.value(Key::kCpuUs, json()), field + Key::kCpuUs);
}

// What ParseResult and ResultOfRuns share once the runs have gone to
// `runs`: the document's checks and fields, in the order a file's faults
// are reported.
void ReadRest(const std::string& path, const TDocument& document, TReadFor readFor,
              TRunCollector& runs, TResult& result) {
  if (!document.Error.empty()) Fail(path, App::Printable(document.Error));
  result.Program = ProgramOf(path, document.Root);
  CheckRuns(path, document, readFor);
  runs.Finish();
  ReadValidity(document.Root, result);
  ReadSplit(path, document.Root, result);
  if (document.Root.contains(Key::kEnvironment)) {
    Model::TEnvironment environment;
    try {
      environment = document.Root[Key::kEnvironment].get<Model::TEnvironment>();
    } catch (const Model::TFormatError& error) {
      Fail(path, App::Printable(error.what()));
    }
    const json version = document.Root.value(Key::kVersion, json());
    result.Environment =
        LabelsOf(environment, version.is_string() ? version.get<std::string>() : std::string());
  }
}

}  // namespace

std::size_t FewestRuns(TReadFor readFor) { return readFor == TReadFor::Runs ? 2 : 1; }

TResult ParseResult(const std::string& path, const std::string& text, TReadFor readFor) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    Fail(path, "not JSON (the file is empty)");
  TResult result;
  result.Path = path;
  TRunCollector runs(path, result);
  const TDocument document =
      ReadDocument(text, [&](std::size_t index, const TRunFields& run) { runs.Take(index, run); });
  ReadRest(path, document, readFor, runs, result);
  return result;
}

TResult ResultOfRuns(const std::string& path, const std::string& documentText,
                     const std::function<void(const TRunSink&)>& feed, TReadFor readFor) {
  TResult result;
  result.Path = path;
  TRunCollector runs(path, result);
  // The document through compare's own reader, so that it keeps what a
  // file's would; its runs, an empty list there, come from `feed`.
  TDocument document = ReadDocument(documentText, [](std::size_t, const TRunFields&) {});
  if (document.Root.is_object()) document.Root[Key::kRuns] = json::array();
  std::size_t count = 0;
  feed([&](std::size_t index, const TRunFields& run) {
    runs.Take(index, run);
    ++count;
  });
  document.RunCount = count;
  ReadRest(path, document, readFor, runs, result);
  return result;
}

TResult ReadResult(const std::string& path, TReadFor readFor) {
  std::string text;
  try {
    text = App::ReadBoundedFile(path, kMaxResultFileBytes);
  } catch (const App::TFileError& error) {
    Fail(path, std::string("cannot be read (") + error.what() + ")");
  }
  return ParseResult(path, text, readFor);
}

}  // namespace Runner::Compare
