/*
 * Drives nlohmann's SAX parser over the text, with a stack of open containers in place of a full
 * tree. Scalars go through Value, containers through Open and later Close; a kept one then reaches
 * Place, which attaches it to its parent or hands a finished run to the sink. Wanted decides from
 * the path alone what is kept. The same stack names the field when a number is out of range, so it
 * follows the nesting inside skipped parts too.
 */
#include "app/runner/compare/DocumentReader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/result/RunRecord.h"

namespace Runner::Compare {
namespace {

using nlohmann::json;
using TPath = std::vector<std::string>;  // keys; "[]" for an element of a list

constexpr const char* kElement = "[]";

// The values compare reads, by their path from the document.
bool Wanted(const TPath& path) {
  // The sizes are compared first because std::equal takes only the start of the second range and
  // would read past a shorter one.
  const auto is = [&](std::initializer_list<std::string_view> wanted) {
    return path.size() == wanted.size() && std::equal(path.begin(), path.end(), wanted.begin());
  };
  if (path.empty()) return true;
  if (path[0] == "runs") {
    if (path.size() <= 2) return path.size() == 1 || path[1] == kElement;
    if (path.size() == 3)
      return is({"runs", kElement, "elapsed_us"}) || is({"runs", kElement, "phases_us"}) ||
             is({"runs", kElement, "score"}) || is({"runs", kElement, "valid"});
    // "runs" and the element step need no second look here: ChildKept asks about a path only when
    // its parent was kept.
    return path.size() == 4 && path[2] == "phases_us" &&
           std::any_of(Unit1::kRunPhases.begin(), Unit1::kRunPhases.begin() + Model::kPhaseCount,
                       [&](const auto& phase) { return path[3] == phase.Name; });
  }
  if (path[0] == "environment") {
    return path.size() == 1 || is({"environment", "x_server"}) ||
           is({"environment", "x_server", "vendor"}) ||
           is({"environment", "x_server", "release"}) || is({"environment", "screen"}) ||
           is({"environment", "screen", "width"}) || is({"environment", "screen", "height"}) ||
           is({"environment", "screen", "depth"}) || is({"environment", "window_manager"}) ||
           is({"environment", "pixels_per_inch"}) || is({"environment", "font"}) ||
           is({"environment", "font", "family"}) || is({"environment", "font", "file"}) ||
           is({"environment", "cpu"}) || is({"environment", "cpu", "model"}) ||
           is({"environment", "cpu", "count"}) || is({"environment", "kernel"});
  }
  return is({"program"}) || is({"version"}) || is({"valid"}) || is({"invalid_reasons"}) ||
         is({"invalid_reasons", kElement});
}

// Where a parse error stopped: line and column of the byte at `offset`
// (1-based, as the parser counts).
std::string Position(const std::string& text, std::size_t offset) {
  const std::size_t k = std::min(offset > 0 ? offset - 1 : 0, text.size());
  const auto line = 1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(k), '\n');
  // With k at 0, k - 1 would wrap round and rfind would search the whole text.
  const std::size_t newline = k == 0 ? std::string::npos : text.rfind('\n', k - 1);
  const std::size_t column = newline == std::string::npos ? k + 1 : k - newline;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class TReader : public nlohmann::json_sax<json> {
 public:
  // Both arguments are held by reference and must outlive the reader.
  TReader(const std::string& text, const TRunSink& sink) : Text(text), Sink(sink) {}

  bool null() override { return Value(json(nullptr)); }
  bool boolean(bool value) override { return Value(json(value)); }
  bool number_integer(number_integer_t value) override { return Value(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Value(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Value(json(value)); }
  bool string(string_t& value) override { return Value(json(std::move(value))); }
  bool binary(binary_t&) override { return Value(json()); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool key(string_t& key) override {
    // The key stays here until the next one in the same object, so paths built while its value is
    // read, however deep, can use it.
    Levels.back().Key = std::move(key);
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) override {
    // 406: a number too large for a double (1e999).
    Document.Error = error.id == 406
                         ? Field() + " is out of range (" + token + ")"
                         : "not JSON (syntax error at " + Position(Text, position) + ")";
    return false;
  }

  TDocument Result() && { return std::move(Document); }

 private:
  struct TLevel {
    TPath Path;
    bool List = false;
    // When false, Value stays null and everything inside is skipped as well.
    bool Kept = false;
    json Value;
    std::size_t Index = 0;  // elements so far, in a list
    std::string Key;        // the key last read, in an object
  };

  TPath ChildPath() const {
    if (Levels.empty()) return {};
    TPath path = Levels.back().Path;
    path.push_back(Levels.back().List ? kElement : Levels.back().Key);
    return path;
  }
  bool ChildKept(const TPath& path) const {
    return (Levels.empty() || Levels.back().Kept) && Wanted(path);
  }

  // A complete value at the current place: kept in its parent, or handed
  // on as a run.
  void Place(json&& value) {
    // No level is open, so this is the outermost value.
    if (Levels.empty()) {
      Document.Root = value.is_object() ? std::move(value) : json();
      return;
    }
    TLevel& parent = Levels.back();
    // Tested before the general list case, so runs never pile up in the tree and "runs" stays an
    // empty list there.
    if (parent.List && parent.Path == TPath{"runs"}) {
      Sink(parent.Index, std::move(value));
    } else if (parent.List) {
      parent.Value.push_back(std::move(value));
    } else {
      // A repeated key replaces the earlier value.
      parent.Value[parent.Key] = std::move(value);
    }
  }
  // Called after Place, so the sink gets the element's own 0-based index. Elements that are not
  // kept count too.
  void Advance() {
    if (!Levels.empty() && Levels.back().List) ++Levels.back().Index;
  }

  bool Value(json&& value) {
    if (ChildKept(ChildPath())) Place(std::move(value));
    Advance();
    return true;
  }
  // Pushes a level even for a skipped container, since Close pops one for each end event. The
  // parent's count waits for Close.
  bool Open(bool list) {
    TPath path = ChildPath();
    const bool kept = ChildKept(path);
    TLevel level;
    level.Path = std::move(path);
    level.List = list;
    level.Kept = kept;
    if (kept) level.Value = list ? json::array() : json::object();
    Levels.push_back(std::move(level));
    return true;
  }
  bool Close() {
    // Popped before Place and Advance, which both take the top of the stack as the parent.
    TLevel level = std::move(Levels.back());
    Levels.pop_back();
    // Adds rather than assigns: if "runs" appears twice, with lists of 3 and 2, the count is 5.
    if (level.List && level.Path == TPath{"runs"}) Document.RunCount += level.Index;
    if (level.Kept) Place(std::move(level.Value));
    Advance();
    return true;
  }

  // The field being read, as the checks of a run name it: "run 3: field
  // \"elapsed_us\"", "run 3: phases_us: field \"tour\"", or by its path.
  std::string Field() const {
    TPath path = ChildPath();
    // Levels[0] is the document and Levels[1] the "runs" list, whose Index counts the finished
    // runs: 2 while the third is read, hence "run 3".
    if (path.size() >= 3 && path[0] == "runs" && path[1] == kElement && Levels.size() >= 2) {
      const std::string run = "run " + std::to_string(Levels[1].Index + 1) + ": ";
      if (path.size() == 3) return run + "field \"" + path[2] + "\"";
      if (path.size() == 4) return run + path[2] + ": field \"" + path[3] + "\"";
    }
    std::string name;
    // Keys are joined by dots and the element mark is attached without one, as in
    // "environment.cpu.count" or "invalid_reasons[]".
    for (const std::string& key : path)
      name += key == kElement ? key : (name.empty() ? "" : ".") + key;
    return name.empty() ? "the document" : "field \"" + name + "\"";
  }

  const std::string& Text;
  const TRunSink& Sink;
  std::vector<TLevel> Levels;
  TDocument Document;
};

}  // namespace

// The sink runs during the parse, so it may already have received runs when Error comes back set.
TDocument ReadDocument(const std::string& text, const TRunSink& sink) {
  TReader reader(text, sink);
  json::sax_parse(text, &reader);
  return std::move(reader).Result();
}

}  // namespace Runner::Compare
