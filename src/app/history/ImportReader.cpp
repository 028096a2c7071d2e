#include "app/history/ImportReader.h"

#include <istream>
#include <string_view>
#include <utility>
#include <vector>

#include "app/history/HistoryExport.h"
#include "app/io/InputFile.h"
#include "app/io/WindowedFile.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

bool IsResult(const json& document) {
  const auto program = document.find(Key::kProgram);
  if (program == document.end() || !program->is_string()) return false;
  const auto name = program->get<std::string>();
  return name == "kolmira-bench" || name == "kolmira-floor";
}

void CheckResult(const json& result) {
  if (!result.is_object() || !IsResult(result)) {
    throw EImportFile("not a kolmira-bench result (no \"program\": \"kolmira-bench\")");
  }
  const auto runs = result.find(Key::kRuns);
  if (runs == result.end() || !runs->is_array()) throw EImportFile("field \"runs\" is missing");
  for (std::size_t i = 0; i < runs->size(); ++i) {
    if (!(*runs)[i].is_object())
      throw EImportFile("run " + std::to_string(i + 1) + " is not an object");
  }
}

void CheckVersion(const json& version) {
  if (!version.is_number_integer() || version.get<std::int64_t>() > kExportVersion) {
    throw EImportFile("not an export this kolmira-bench reads");
  }
}

// The time a series was first stored, as every store writes it
// ("2026-12-18T17:40:00Z"): anything else is refused, as `history show`
// prints it.
bool IsStoredTime(const std::string& text) {
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
  }
  return true;
}

template <typename TValue>
std::optional<TValue> Field(const json& entry, const char* name) {
  const auto at = entry.find(name);
  if (at == entry.end() || at->is_null()) return std::nullopt;
  try {
    return at->get<TValue>();
  } catch (const json::exception&) {
    throw EImportFile(std::string("its \"") + name + "\" is not what an export writes");
  }
}

// One series of an export: its result and what the store adds. Takes the
// entry by value and moves its result out: a series of 100,000 runs stays
// one parsed tree.
TNewSeries ExportedSeries(json entry, const std::optional<std::string>& label) {
  if (!entry.is_object() || !entry.contains("result")) throw EImportFile("has no result");
  CheckResult(entry.at("result"));
  TNewSeries series{.Result = std::move(entry.at("result")),
                    .Label = label ? label : Field<std::string>(entry, "label"),
                    .CommandLine = Field<std::vector<std::string>>(entry, "command_line")
                                       .value_or(std::vector<std::string>{}),
                    .Uuid = Field<std::string>(entry, "uuid"),
                    .StoredUtc = Field<std::string>(entry, "stored_utc")};
  if (series.StoredUtc && !IsStoredTime(*series.StoredUtc)) {
    throw EImportFile("its \"stored_utc\" is not a time as the store writes it");
  }
  return series;
}

// A result file, as --json printed it: a result that names itself (its id
// and label, given when a series is stored) keeps them. Where the runner
// stored it ("history") is not part of the result.
TNewSeries ResultSeries(json document, const std::optional<std::string>& label) {
  CheckResult(document);
  TNewSeries series{.Result = std::move(document), .Label = label, .CommandLine = {}, .Uuid = {}};
  json& result = series.Result;
  if (const auto at = result.find(Key::kHistory); at != result.end() && at->is_object()) {
    result.erase(at);
  }
  if (const auto id = result.find(Key::kId); id != result.end() && id->is_string()) {
    series.Uuid = id->get<std::string>();
  }
  if (const auto own = result.find(Key::kLabel);
      !label && own != result.end() && own->is_string() && !own->get<std::string>().empty()) {
    series.Label = own->get<std::string>();
  }
  return series;
}

// nlohmann's SAX events built into one tree, as json::parse builds it,
// except that each element of an export's "series" is handed on and let go
// as soon as it is whole. Only an export whose "history_export" comes
// before its "series" (as `history export` writes it) is read so; any
// other file is held whole, within the file's window.
class TSeriesSax {
 public:
  using TTake = std::function<void(json&&, std::size_t)>;
  TSeriesSax(App::TWindowedFile& file, TTake take) : File_(file), Take_(std::move(take)) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool value) { return Value(value); }
  bool number_integer(json::number_integer_t value) { return Value(value); }
  bool number_unsigned(json::number_unsigned_t value) { return Value(value); }
  bool number_float(json::number_float_t value, const std::string&) { return Value(value); }
  bool string(std::string& value) { return Value(std::move(value)); }
  bool binary(json::binary_t& value) { return Value(json(std::move(value))); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) {
    Open(json::array());
    // Directly in the outermost value: whether it is the export's series.
    if (Stack_.size() == 2) Streaming_ = Header_ && TopKey_ == "series";
    return true;
  }
  bool end_array() {
    Close();
    if (Stack_.size() == 1) Streaming_ = false;
    return true;
  }
  bool key(std::string& name) {
    Key_ = std::move(name);
    if (Stack_.size() == 1) TopKey_ = Key_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& error) {
    throw EImportFile(std::string("not JSON (") + error.what() + ")");
  }

  json& Root() { return Root_; }
  [[nodiscard]] std::size_t Taken() const { return Taken_; }
  [[nodiscard]] bool Streaming() const { return Streaming_; }

 private:
  json* Add(json&& value) {
    if (Stack_.empty()) {
      Root_ = std::move(value);
      return &Root_;
    }
    json& parent = *Stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    return &(parent[Key_] = std::move(value));
  }

  bool Value(json&& value) {
    if (Stack_.size() == 1 && Key_ == "history_export") {
      CheckVersion(value);
      Header_ = true;
    }
    Add(std::move(value));
    return Ended();
  }

  bool Open(json&& container) {
    Stack_.push_back(Add(std::move(container)));
    return true;
  }

  bool Close() {
    Stack_.pop_back();
    return Ended();
  }

  // A value has ended: when it is a series of the export, it goes.
  bool Ended() {
    if (!Streaming_ || Stack_.size() != 2) return true;
    json& list = *Stack_.back();
    json entry = std::move(list.back());
    list.erase(list.size() - 1);
    File_.Release();
    Take_(std::move(entry), ++Taken_);
    return true;
  }

  App::TWindowedFile& File_;
  TTake Take_;
  json Root_;
  std::vector<json*> Stack_;  // the open objects and arrays, outermost first
  std::string Key_;           // the key of the value that comes next in an object
  std::string TopKey_;        // the outermost object's
  bool Header_ = false;       // the outermost object's "history_export" was read
  bool Streaming_ = false;    // in the export's "series"
  std::size_t Taken_ = 0;
};

// "series 12: has no result": which series of the export a fault is in.
EImportFile InSeries(std::size_t number, const std::exception& error) {
  return EImportFile("series " + std::to_string(number) + " of the export: " + error.what());
}

// What was held whole once the file has ended: an export's series that
// came before its "history_export", or a result file.
void TakeRest(json root, std::size_t taken, const std::optional<std::string>& label,
              const std::function<void(TNewSeries&&)>& take) {
  if (!root.is_object() || !root.contains("history_export")) {
    take(ResultSeries(std::move(root), label));
    return;
  }
  CheckVersion(root.at("history_export"));
  if (!root.contains("series") || !root.at("series").is_array()) {
    throw EImportFile("not an export this kolmira-bench reads");
  }
  for (json& entry : root.at("series")) {
    ++taken;
    try {
      take(ExportedSeries(std::move(entry), label));
    } catch (const EImportFile& error) {
      throw InSeries(taken, error);
    }
  }
}

}  // namespace

void ReadSeries(const std::string& path, const std::optional<std::string>& label, std::size_t most,
                const std::function<void(TNewSeries&&)>& take) {
  std::optional<App::TWindowedFile> file;
  try {
    file.emplace(path, most);
  } catch (const App::TFileError& error) {
    throw EImportFile(std::string("cannot be read (") + error.what() + ")");
  }
  TSeriesSax sax(*file, [&](json&& entry, std::size_t number) {
    try {
      take(ExportedSeries(std::move(entry), label));
    } catch (const EImportFile& error) {
      throw InSeries(number, error);
    }
  });
  std::istream stream(&*file);
  try {
    json::sax_parse(stream, &sax);
  } catch (const EImportFile& error) {
    // The stream's own fault, where the parser saw only an early end.
    if (file->PassedWindow()) {
      throw EImportFile(sax.Streaming() ? "series " + std::to_string(sax.Taken() + 1) +
                                              " of the export is larger than " +
                                              App::SizeText(most) + ", the most a series may be"
                                        : "cannot be read (it is larger than " +
                                              App::SizeText(most) + ", the most accepted)");
    }
    if (!file->ReadError().empty()) {
      throw EImportFile("cannot be read (" + file->ReadError() + ")");
    }
    throw;
  }
  TakeRest(std::move(sax.Root()), sax.Taken(), label, take);
}

}  // namespace History
