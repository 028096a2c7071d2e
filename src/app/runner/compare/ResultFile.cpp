#include "app/runner/compare/ResultFile.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/io/InputFile.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"
#include "app/result/RunRecord.h"
#include "app/result/SeriesJson.h"
#include "app/runner/compare/DocumentReader.h"
#include "app/runner/compare/Statistics.h"

namespace Runner::Compare {
namespace {

using nlohmann::json;

// The programs that write this format: the runner, and perf's floor
// replica, which prints its runs through the same report.
constexpr const char* kPrograms[] = {"kolmira-bench", "kolmira-floor"};

// The runner's documents are four levels deep; one far deeper is not one
// of them, and would only cost memory.
constexpr std::size_t kMaxDepth = 16;

constexpr std::int64_t kMaxScore = 2147483647;  // the runner's score is 32 bits

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw TResultError(App::Printable(path) + ": " + what);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Whether brackets nest deeper than `limit` anywhere in `text`, strings
// aside. Checked before parsing: the parser would build the whole nesting
// (tens of bytes per level) before anything could look at it.
bool NestedDeeperThan(const std::string& text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (inString) {
      if (c == '\\') {
        ++k;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::string ProgramOf(const std::string& path, const json& document) {
  const auto known = [](const json& name) {
    return std::any_of(std::begin(kPrograms), std::end(kPrograms),
                       [&](const char* program) { return name == program; });
  };
  if (!document.is_object() || !document.contains("program") || !known(document["program"]))
    Fail(path, "not a kolmira-bench result (no \"program\": \"kolmira-bench\")");
  return document["program"].get<std::string>();
}

// A time in microseconds at `key`: a whole number from 0 to kMaxRunUs.
std::int64_t Microseconds(const std::string& path, const json& object, const std::string& key,
                          const std::string& where) {
  const std::string field = where + "field " + Quoted(key);
  if (!object.contains(key)) Fail(path, field + " is missing");
  const json& value = object[key];
  if (!value.is_number()) Fail(path, field + " is not a number");
  const double us = value.get<double>();
  if (us < 0) Fail(path, field + " is negative");
  if (us > double(kMaxRunUs)) {
    Fail(path,
         field + " is " + value.dump() + ", more than an hour (" + std::to_string(kMaxRunUs) + ")");
  }
  if (us != std::floor(us)) Fail(path, field + " is " + value.dump() + ", not whole microseconds");
  return std::int64_t(us);
}

// The run's total and its phases, in milliseconds, appended to the
// measures; a run must take time, and its phases fit in it.
void ReadTimes(const std::string& path, const json& run, const std::string& where,
               TResult& result) {
  if (!run.contains("phases_us")) Fail(path, where + "field \"phases_us\" is missing");
  const json& phases = run["phases_us"];
  if (!phases.is_object()) Fail(path, where + "field \"phases_us\" is not an object");
  const std::int64_t elapsed = Microseconds(path, run, "elapsed_us", where);
  if (elapsed == 0) Fail(path, where + "field \"elapsed_us\" is 0, and a run takes time");
  const std::string within =
      ", more than the run's \"elapsed_us\" (" + std::to_string(elapsed) + ")";
  std::int64_t sum = 0;
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    const std::string name = Unit1::kRunPhases[p].Name;
    const std::int64_t us = Microseconds(path, phases, name, where + "phases_us: ");
    if (us > elapsed)
      Fail(path, where + "phases_us: field " + Quoted(name) + " is " + std::to_string(us) + within);
    sum += us;
    result.Measures[p].Ms.push_back(double(us) / 1000);
  }
  if (sum > elapsed)
    Fail(path, where + "phases_us: the phases add up to " + std::to_string(sum) + within);
  result.Measures.back().Ms.push_back(double(elapsed) / 1000);
}

// The run's score when it has one: a whole number in the runner's range.
std::optional<double> Score(const std::string& path, const json& run, const std::string& where) {
  if (!run.contains("score") || !run["score"].is_number()) return std::nullopt;
  const json& value = run["score"];
  const double score = value.get<double>();
  if (score < 0 || score > double(kMaxScore) || score != std::floor(score)) {
    Fail(path, where + "field \"score\" is " + value.dump() + ", not a whole number from 0 to " +
                   std::to_string(kMaxScore));
  }
  return score;
}

// The runner's own verdict on the series, when the file has one.
void ReadValidity(const json& document, TResult& result) {
  if (document.contains("valid") && document["valid"].is_boolean())
    result.Valid = document["valid"].get<bool>();
  if (!document.contains("invalid_reasons") || !document["invalid_reasons"].is_array()) return;
  for (const json& reason : document["invalid_reasons"])
    if (reason.is_string()) result.InvalidReasons.push_back(reason.get<std::string>());
}

// The runs' field, once the runs themselves have been read: a list of at
// least two.
void CheckRuns(const std::string& path, const TDocument& document) {
  if (!document.Root.contains("runs")) Fail(path, "field \"runs\" is missing");
  if (!document.Root["runs"].is_array()) Fail(path, "field \"runs\" is not a list");
  const std::size_t runs = document.RunCount;
  if (runs < 2) {
    Fail(path, "has " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                   "; comparing needs at least 2");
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
  void Take(std::size_t index, const json& run) {
    if (!FirstError.empty()) return;
    const std::string where = "run " + std::to_string(index + 1) + ": ";
    try {
      if (!run.is_object()) Fail(Path, where + "not an object");
      ReadTimes(Path, run, where, Result);
      if (run.contains("valid") && run["valid"] == false) ++Result.InvalidRuns;
      if (const auto score = Score(Path, run, where)) Scores.push_back(*score);
      ++Runs;
    } catch (const TResultError& error) {
      FirstError = error.what();
    }
  }
  void Finish() {
    if (!FirstError.empty()) throw TResultError(FirstError);
    if (Scores.size() == Runs) Result.MedianScore = Median(Scores);
  }

 private:
  const std::string& Path;
  TResult& Result;
  std::vector<double> Scores;
  std::size_t Runs = 0;
  std::string FirstError;
};

}  // namespace

TResult ParseResult(const std::string& path, const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    Fail(path, "not JSON (the file is empty)");
  if (NestedDeeperThan(text, kMaxDepth)) {
    Fail(path, "not a kolmira-bench result (nested more than " + std::to_string(kMaxDepth) +
                   " levels deep)");
  }
  TResult result;
  result.Path = path;
  TRunCollector runs(path, result);
  const TDocument document =
      ReadDocument(text, [&](std::size_t index, json&& run) { runs.Take(index, run); });
  if (!document.Error.empty()) Fail(path, App::Printable(document.Error));
  result.Program = ProgramOf(path, document.Root);
  CheckRuns(path, document);
  runs.Finish();
  ReadValidity(document.Root, result);
  if (document.Root.contains(Model::Key::kEnvironment)) {
    Model::TEnvironment environment;
    try {
      environment = document.Root[Model::Key::kEnvironment].get<Model::TEnvironment>();
    } catch (const Model::TFormatError& error) {
      Fail(path, App::Printable(error.what()));
    }
    const json& version = document.Root.value(Model::Key::kVersion, json());
    result.Environment =
        LabelsOf(environment, version.is_string() ? version.get<std::string>() : std::string());
  }
  return result;
}

TResult ReadResult(const std::string& path) {
  std::string text;
  try {
    text = App::ReadBoundedFile(path, kMaxResultFileBytes);
  } catch (const App::TFileError& error) {
    Fail(path, std::string("cannot be read (") + error.what() + ")");
  }
  return ParseResult(path, text);
}

}  // namespace Runner::Compare
