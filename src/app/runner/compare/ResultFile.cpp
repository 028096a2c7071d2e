#include "app/runner/compare/ResultFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/runner/RunRecord.h"
#include "app/runner/compare/Statistics.h"

namespace Runner::Compare {
namespace {

using nlohmann::json;

// The programs that write this format: the runner, and perf's floor
// replica, which prints its runs through the same report.
constexpr const char* kPrograms[] = {"kolmira-bench", "kolmira-floor"};

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw TResultError(path + ": " + what);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Where a parse error stopped: line and column of the byte at `offset`
// (1-based, as the parser counts).
std::string Position(const std::string& text, std::size_t offset) {
  const std::size_t k = std::min(offset > 0 ? offset - 1 : 0, text.size());
  const auto line = 1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(k), '\n');
  const std::size_t newline = k == 0 ? std::string::npos : text.rfind('\n', k - 1);
  const std::size_t column = newline == std::string::npos ? k + 1 : k - newline;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

json Parse(const std::string& path, const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    Fail(path, "not JSON (the file is empty)");
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    Fail(path, "not JSON (syntax error at " + Position(text, error.byte) + ")");
  }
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

// A run's time in milliseconds at `key` (microseconds in the file).
double Milliseconds(const std::string& path, const json& object, const std::string& key,
                    const std::string& where) {
  if (!object.contains(key)) Fail(path, where + "field " + Quoted(key) + " is missing");
  const json& value = object[key];
  if (!value.is_number()) Fail(path, where + "field " + Quoted(key) + " is not a number");
  const double us = value.get<double>();
  if (us < 0) Fail(path, where + "field " + Quoted(key) + " is negative");
  return us / 1000;
}

const json& Runs(const std::string& path, const json& document) {
  if (!document.contains("runs")) Fail(path, "field \"runs\" is missing");
  const json& runs = document["runs"];
  if (!runs.is_array()) Fail(path, "field \"runs\" is not a list");
  if (runs.size() < 2) {
    Fail(path, "has " + std::to_string(runs.size()) + (runs.size() == 1 ? " run" : " runs") +
                   "; comparing needs at least 2");
  }
  return runs;
}

void ReadRuns(const std::string& path, const json& runs, TResult& result) {
  for (std::size_t p = 0; p < kPhaseCount; ++p)
    result.Measures.push_back({Unit1::kRunPhases[p].Name, {}});
  result.Measures.push_back({"total", {}});
  std::vector<double> scores;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string where = "run " + std::to_string(i + 1) + ": ";
    const json& run = runs[i];
    if (!run.is_object()) Fail(path, where + "not an object");
    if (!run.contains("phases_us")) Fail(path, where + "field \"phases_us\" is missing");
    const json& phases = run["phases_us"];
    if (!phases.is_object()) Fail(path, where + "field \"phases_us\" is not an object");
    for (std::size_t p = 0; p < kPhaseCount; ++p)
      result.Measures[p].Ms.push_back(
          Milliseconds(path, phases, Unit1::kRunPhases[p].Name, where + "phases_us: "));
    result.Measures.back().Ms.push_back(Milliseconds(path, run, "elapsed_us", where));
    if (run.contains("valid") && run["valid"] == false) ++result.InvalidRuns;
    if (run.contains("score") && run["score"].is_number())
      scores.push_back(run["score"].get<double>());
  }
  if (scores.size() == runs.size()) result.MedianScore = Median(scores);
}

// The runner's own verdict on the series, when the file has one.
void ReadValidity(const json& document, TResult& result) {
  if (document.contains("valid") && document["valid"].is_boolean())
    result.Valid = document["valid"].get<bool>();
  if (!document.contains("invalid_reasons") || !document["invalid_reasons"].is_array()) return;
  for (const json& reason : document["invalid_reasons"])
    if (reason.is_string()) result.InvalidReasons.push_back(reason.get<std::string>());
}

}  // namespace

TResult ParseResult(const std::string& path, const std::string& text) {
  const json document = Parse(path, text);
  TResult result;
  result.Path = path;
  result.Program = ProgramOf(path, document);
  ReadRuns(path, Runs(path, document), result);
  ReadValidity(document, result);
  if (document.contains("environment")) {
    if (!document["environment"].is_object()) Fail(path, "field \"environment\" is not an object");
    result.Environment = EnvironmentOf(document);
  }
  return result;
}

TResult ReadResult(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) Fail(path, "cannot be read (it is a directory)");
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(path, std::string("cannot be read (") + std::strerror(errno) + ")");
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) Fail(path, "cannot be read (a read error)");
  return ParseResult(path, text.str());
}

}  // namespace Runner::Compare
