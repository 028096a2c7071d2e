// Parses a result document event by event, keeping only the values compare
// uses: each run's fields go into a plain struct handed on at once, so a
// file of 100,000 runs costs their times and not a tree of its values (some
// six times the file's size), nor a value object per number; a file made of
// other values (a long list elsewhere) costs nothing to skip.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/result/RunRecord.h"

namespace Runner::Compare {

// One value of a run as the file has it: its kind, and the number when it
// is one.
struct TScalar {
  enum class TKind : std::uint8_t {
    Missing,
    Null,
    Boolean,
    Integer,
    Unsigned,
    Float,
    String,
    Container
  };
  TKind Kind = TKind::Missing;
  bool Boolean = false;
  std::int64_t Integer = 0;
  std::uint64_t Unsigned = 0;
  double Float = 0;

  bool IsNumber() const {
    return Kind == TKind::Integer || Kind == TKind::Unsigned || Kind == TKind::Float;
  }
  double Value() const;      // a number as a double, as a JSON library reads it
  std::string Text() const;  // a number as JSON writes it: "12", "1e+308"

  bool operator==(const TScalar&) const = default;
};

// The fields of one element of "runs" that compare reads; the last of a
// key written twice counts, as for any JSON object.
struct TRunFields {
  bool IsObject = false;  // false: the element is some other value
  TScalar ElapsedUs;
  TScalar Score;
  TScalar Valid;
  bool HasPhases = false;                           // the phases object is there
  bool PhasesIsObject = false;                      // and is an object
  std::array<TScalar, Model::kPhaseCount> PhaseUs;  // its fields, in Unit1::kRunPhases order

  bool operator==(const TRunFields&) const = default;
};

struct TDocument {
  // The fields compare reads, as the file has them: "program", "version",
  // "valid", "invalid_reasons", the known entries of "environment", and
  // "runs" (an empty list: its elements go to the callback; or whatever
  // the file has there when it is not a list). Null: the file is not an
  // object.
  nlohmann::json Root;
  std::size_t RunCount = 0;  // the elements of "runs"
  // Empty, or why the parse stopped, naming where: "not JSON (syntax error
  // at line 3, column 3)", "run 2: field \"elapsed_us\" is out of range
  // (1e999)", "not a kolmira-bench result (nested more than 16 levels
  // deep)".
  std::string Error;
};

// The runner's documents are four levels deep; one nested deeper than this
// is not one of them, and the parse stops at its first level too many, so
// it costs nothing to refuse.
inline constexpr std::size_t kMaxDepth = 16;

using TRunSink = std::function<void(std::size_t index, const TRunFields& run)>;

// Parses `text`; each element of "runs" goes to `sink` once complete.
TDocument ReadDocument(const std::string& text, const TRunSink& sink);

}  // namespace Runner::Compare
