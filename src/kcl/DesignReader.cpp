// The design-data reader: JSON text in, a TDesignNode tree out, every node,
// property and value carrying where it starts in the text.
//
// nlohmann::json parses the text into its DOM; a syntax error comes with the
// byte it was found at. The DOM keeps no positions, so the walk that turns it
// into design data steps through the text alongside it (TTokens), meeting
// each key and value at its own token.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kcl/DesignData.h"
#include "kcl/DesignText.h"

namespace kcl {

namespace {

std::string ErrorText(std::string_view resource, TSourcePos pos, std::string_view message) {
  std::string text(resource);
  if (pos.Line > 0) {
    text += ':' + std::to_string(pos.Line) + ':' + std::to_string(pos.Column);
  }
  text += ": ";
  text += message;
  return text;
}

}  // namespace

EDesignError::EDesignError(std::string_view resource, TSourcePos pos, std::string_view message)
    : std::runtime_error(ErrorText(resource, pos, message)) {}

namespace {

// The DOM's object type: every member in text order, a repeated key too
// (nlohmann's own maps keep one of them), so the walk can name the repeat
// where it stands and every member stays paired with its token. The parser
// adds members with operator[], which here always appends; nothing else
// writes to this DOM.
template <class Key, class T, class Less = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct TEveryMember : nlohmann::ordered_map<Key, T, Less, Allocator> {
  using nlohmann::ordered_map<Key, T, Less, Allocator>::ordered_map;
  T& operator[](const Key& key) { return this->emplace_back(key, T{}).second; }
};
using TJson = nlohmann::basic_json<TEveryMember>;

// Deeper than any form needs, shallow enough that a hostile file cannot make
// the walk, or the tree's recursive destructor, run out of stack.
constexpr std::size_t kMaxDepth = 32;

constexpr std::string_view kAnyValue = "a whole number, a text, true/false, a list or an object";

std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + '.' + key;
}

// `text` after the first `mark`, or all of it.
std::string_view After(std::string_view text, std::string_view mark) {
  const std::size_t at = text.find(mark);
  return at == std::string_view::npos ? text : text.substr(at + mark.size());
}

// nlohmann's what() reads "[json.exception.<kind>.<id>] <message>", and a
// parse error's message starts "parse error at line L, column C: ", a column
// in bytes. The reader's own position stands in for both; the words after
// them are the library's, unchanged.
TJson Parse(std::string_view resource, std::string_view text) {
  std::size_t taken = 0;  // keys and values the parser has taken
  const auto count = [&taken](int /*depth*/, TJson::parse_event_t event, TJson& /*parsed*/) {
    taken += event != TJson::parse_event_t::object_end && event != TJson::parse_event_t::array_end;
    return true;
  };
  try {
    return TJson::parse(text.begin(), text.end(), count);
  } catch (const TJson::parse_error& error) {
    // `byte` counts the bytes read: the last is the one that broke the rule
    // (at the end of the text, one past its end).
    throw EDesignError(resource, TTextPositions(text).At(error.byte > 0 ? error.byte - 1 : 0),
                       After(After(error.what(), "] "), ": "));
  } catch (const TJson::out_of_range& error) {
    // A number beyond a double's range (406) comes without a position; it is
    // the token after those the parser took.
    TTokens tokens(text);
    for (std::size_t i = 0; i < taken; ++i) tokens.NextOffset();
    throw EDesignError(resource, tokens.Next(), After(error.what(), "] "));
  }
}

// Turns the DOM into design data, checking its shape. Each function takes
// the token of the value it is given first, so tokens and values stay paired.
class TDesignWalk {
 public:
  TDesignWalk(std::string_view resource, std::string_view text)
      : Resource_(resource), Tokens_(text) {}

  TDesignNode Node(const TJson& json, std::size_t depth, const std::string& slot,
                   std::string_view expected);

 private:
  [[noreturn]] void Fail(TSourcePos pos, const std::string& message) const {
    throw EDesignError(Resource_, pos, message);
  }
  [[noreturn]] void FailExpected(TSourcePos pos, const std::string& slot, std::string_view expected,
                                 const TJson& got) const {
    Fail(pos, slot + ": expected " + std::string(expected) + ", got " + Shown(got));
  }
  void CheckDepth(TSourcePos pos, std::size_t depth) const {
    if (depth >= kMaxDepth)
      Fail(pos, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  // A value as a message shows it; numbers and literals as written (the
  // token just taken is the value's own).
  [[nodiscard]] std::string Shown(const TJson& json) const {
    if (json.is_object()) return "an object";
    if (json.is_array()) return "a list";
    if (json.is_string()) return QuoteForMessage(json.get_ref<const std::string&>());
    return std::string(Tokens_.Last());
  }

  std::string Text(const TJson& json, const std::string& slot);
  std::vector<TDesignNode> Components(const TJson& json, std::size_t depth);
  TDesignValue::TObject Properties(const TJson& json, std::size_t depth);
  TDesignValue::TObject Members(const TJson& json, std::size_t depth, const std::string& path);
  TDesignValue Value(const TJson& json, std::size_t depth, const std::string& path);
  TDesignValue Number(const TJson& json, TSourcePos pos, const std::string& slot);

  std::string_view Resource_;
  TTokens Tokens_;
};

TDesignNode TDesignWalk::Node(const TJson& json, std::size_t depth, const std::string& slot,
                              std::string_view expected) {
  TDesignNode node;
  node.Pos = Tokens_.Next();
  if (!json.is_object()) FailExpected(node.Pos, slot, expected, json);
  CheckDepth(node.Pos, depth);
  std::set<std::string> seen;
  for (const auto& [key, value] : json.get_ref<const TJson::object_t&>()) {
    const TSourcePos keyPos = Tokens_.Next();
    if (key != "name" && key != "class" && key != "properties" && key != "components") {
      Fail(keyPos,
           "unknown key \"" + key + R"("; expected "name", "class", "properties" or "components")");
    }
    if (!seen.insert(key).second) Fail(keyPos, "duplicate key \"" + key + '"');
    if (key == "name" || key == "class") {
      (key == "name" ? node.Name : node.ClassName) = Text(value, '"' + key + '"');
    } else if (key == "properties") {
      node.Properties = Properties(value, depth + 1);
    } else {
      node.Components = Components(value, depth + 1);
    }
  }
  for (const char* required : {"name", "class"}) {
    if (seen.count(required) == 0) {
      Fail(node.Pos, std::string("missing \"") + required + "\" (a text)");
    }
  }
  return node;
}

std::string TDesignWalk::Text(const TJson& json, const std::string& slot) {
  const TSourcePos pos = Tokens_.Next();
  if (!json.is_string()) FailExpected(pos, slot, "a text", json);
  return json.get<std::string>();
}

std::vector<TDesignNode> TDesignWalk::Components(const TJson& json, std::size_t depth) {
  const TSourcePos pos = Tokens_.Next();
  if (!json.is_array()) FailExpected(pos, "\"components\"", "a list of objects", json);
  CheckDepth(pos, depth);
  std::vector<TDesignNode> nodes;
  for (const TJson& item : json) {
    nodes.push_back(
        Node(item, depth + 1, "component " + std::to_string(nodes.size() + 1), "an object"));
  }
  return nodes;
}

TDesignValue::TObject TDesignWalk::Properties(const TJson& json, std::size_t depth) {
  const TSourcePos pos = Tokens_.Next();
  if (!json.is_object()) FailExpected(pos, "\"properties\"", "an object", json);
  CheckDepth(pos, depth);
  return Members(json, depth, "");
}

TDesignValue::TObject TDesignWalk::Members(const TJson& json, std::size_t depth,
                                           const std::string& path) {
  TDesignValue::TObject members;
  std::set<std::string> seen;
  for (const auto& [key, value] : json.get_ref<const TJson::object_t&>()) {
    const TSourcePos keyPos = Tokens_.Next();
    const std::string name = Join(path, key);
    if (!seen.insert(key).second) Fail(keyPos, "duplicate property \"" + name + '"');
    members.push_back(TDesignProperty{key, Value(value, depth + 1, name), keyPos});
  }
  return members;
}

TDesignValue TDesignWalk::Value(const TJson& json, std::size_t depth, const std::string& path) {
  const TSourcePos pos = Tokens_.Next();
  const std::string slot = "property \"" + path + '"';
  switch (json.type()) {
    case TJson::value_t::object:
      CheckDepth(pos, depth);
      return {Members(json, depth, path), pos};
    case TJson::value_t::array: {
      CheckDepth(pos, depth);
      TDesignValue::TList items;
      for (const TJson& item : json) {
        items.push_back(Value(item, depth + 1, path + '[' + std::to_string(items.size()) + ']'));
      }
      return {std::move(items), pos};
    }
    case TJson::value_t::string:
      return {json.get<std::string>(), pos};
    case TJson::value_t::boolean:
      return {json.get<bool>(), pos};
    case TJson::value_t::number_integer:
      return {json.get<std::int64_t>(), pos};
    case TJson::value_t::number_unsigned:
    case TJson::value_t::number_float:
      return Number(json, pos, slot);
    default:  // null: no property takes it
      FailExpected(pos, slot, kAnyValue, json);
  }
}

// nlohmann reads a whole number above the int64 range as unsigned, and one
// beyond 64 bits as floating point; the text as written tells those from
// fractions.
TDesignValue TDesignWalk::Number(const TJson& json, TSourcePos pos, const std::string& slot) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (json.is_number_unsigned() && json.get<std::uint64_t>() <= kLargest) {
    return {static_cast<std::int64_t>(json.get<std::uint64_t>()), pos};
  }
  if (!IsWholeNumberText(Tokens_.Last())) FailExpected(pos, slot, kAnyValue, json);
  Fail(pos,
       slot + ": expected a whole number that fits in 64 bits, got " + std::string(Tokens_.Last()));
}

}  // namespace

TDesignNode ReadDesign(std::string_view resource, std::string_view text) {
  text = WithoutByteOrderMark(text);
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    // nlohmann would take the NUL for the end of the text.
    throw EDesignError(resource, TTextPositions(text).At(nul),
                       "syntax error: a NUL byte in the text");
  }
  const TJson json = Parse(resource, text);
  return TDesignWalk(resource, text)
      .Node(json, 0, "the design data", R"(an object with "name" and "class")");
}

}  // namespace kcl
