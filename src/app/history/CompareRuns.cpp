#include "app/history/CompareRuns.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/result/Keys.h"

namespace History {

namespace {

namespace Compare = Runner::Compare;

// A whole number as the JSON reader reports it: unsigned when not negative.
Compare::TScalar Whole(std::int64_t value) {
  Compare::TScalar scalar;
  if (value >= 0) {
    scalar.Kind = Compare::TScalar::TKind::Unsigned;
    scalar.Unsigned = static_cast<std::uint64_t>(value);
  } else {
    scalar.Kind = Compare::TScalar::TKind::Integer;
    scalar.Integer = value;
  }
  return scalar;
}

Compare::TScalar WholeOrMissing(const std::optional<std::int64_t>& value) {
  return value ? Whole(*value) : Compare::TScalar{};
}

// The run's text, read as the one run of a document.
Compare::TRunFields ReadJoined(const TRunRow& row) {
  Compare::TRunFields fields;
  const std::string text = "{\"runs\":[" + JoinRunText(row) + "]}";
  Compare::ReadDocument(text, [&](std::size_t, const Compare::TRunFields& run) { fields = run; });
  return fields;
}

// Whether the rest may hold a field compare reads: only one its column has
// not (SplitRun moves a field of the column's kind out of the rest), an
// elapsed time that is not a whole number, say. The rest is JSON as the
// store writes it, every key as it is, unescaped: such a key is there only
// if its quoted name is. A value that merely contains the name costs a read
// of the run's text, nothing else.
bool MayHoldComparedField(const TRunRow& row) {
  if (!row.Rest) return false;
  namespace Key = Model::Key;
  const std::pair<bool, const char*> fields[] = {{row.ElapsedUs.has_value(), Key::kElapsedUs},
                                                 {row.PhasesUs.has_value(), Key::kPhasesUs},
                                                 {row.Score.has_value(), Key::kScore},
                                                 {row.Valid.has_value(), Key::kValid}};
  for (const auto& [inColumn, key] : fields) {
    if (inColumn) continue;
    const std::string quoted = std::string("\"") + key + "\"";
    if (std::string_view(*row.Rest).find(quoted) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

Compare::TRunFields CompareFields(const TRunRow& row) {
  // The runner's runs keep their CPU split and rates in the rest, fields
  // compare does not read: their columns are all of it. A rare run with a
  // compared field in the rest is read through its text.
  if (MayHoldComparedField(row)) return ReadJoined(row);
  Compare::TRunFields fields;
  fields.IsObject = true;
  fields.ElapsedUs = WholeOrMissing(row.ElapsedUs);
  fields.Score = WholeOrMissing(row.Score);
  if (row.Valid) {
    fields.Valid.Kind = Compare::TScalar::TKind::Boolean;
    fields.Valid.Boolean = *row.Valid;
  }
  if (row.PhasesUs) {
    fields.HasPhases = true;
    fields.PhasesIsObject = true;
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
      fields.PhaseUs[p] = Whole((*row.PhasesUs)[p]);
  }
  return fields;
}

}  // namespace History
