// The result format, both ways: a series as the JSON document
// `kolmira-bench --json` writes, and that document read back into a series
// field for field. The key names are Keys.h's. What the document derives
// from the runs (each run's number, precise score and validity, the
// summary, the precision's scores and verdict) is written, and recomputed
// rather than read.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/result/Series.h"

namespace Model {

// What is wrong with a document, as one line naming the field:
// "environment: field \"screen.width\" is 1e+308, not a whole number from
// 0 to 4294967295".
class TFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void to_json(nlohmann::json& json, const TSeries& series);
// Throws TFormatError, or nlohmann's exceptions for a missing field or one
// of the wrong kind.
void from_json(const nlohmann::json& json, TSeries& series);

// The "environment" object. Reading takes what the object has: an entry it
// lacks stays not recorded; one of the wrong kind, or a count that is not a
// whole number from 0 to kMaxEnvironmentCount, throws TFormatError.
void to_json(nlohmann::json& json, const TEnvironment& environment);
void from_json(const nlohmann::json& json, TEnvironment& environment);

// The "verification" object, for a report of the verification alone.
nlohmann::json VerificationJson(const TVerification& verification);

// The document as the runner prints it: indented by 2, one line at the end.
// Text from the X server (the window manager's name) need not be UTF-8; a
// byte that is not becomes U+FFFD rather than losing the report.
void PrintJson(std::ostream& out, const TSeries& series);

}  // namespace Model
