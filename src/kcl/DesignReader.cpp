// The design-data reader: JSON text in, a TDesignNode tree out, every node,
// property and value carrying where it starts in the text.
//
// nlohmann::json keeps no positions in its DOM, so the reader drives the
// SAX parser itself and builds the tree from the callbacks. Positions come
// from the bytes the parser has consumed (see DesignText.h for how a token's
// start is found from that).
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

// Deeper than any form needs, shallow enough that a hostile file cannot make
// the tree's recursive destructor run out of stack.
constexpr std::size_t kMaxDepth = 32;

constexpr std::string_view kAnyValue = "a whole number, a text, true/false, a list or an object";

enum class TFrameKind { Node, Properties, List, Components };

// One open object or array. Each frame builds its own value and hands it to
// the frame below when it closes, so no pointer into a growing vector is held.
struct TFrame {
  TFrameKind Kind = TFrameKind::Node;
  TSourcePos Pos;                  // where its '{' or '[' is
  std::string Path;                // Properties, List: the property path, for messages
  TDesignNode Node;                // Node
  std::set<std::string> Keys;      // Node, Properties: the member keys seen so far
  TDesignValue::TObject Object;    // Properties
  TDesignValue::TList List;        // List
  std::vector<TDesignNode> Nodes;  // Components
  std::string Key;                 // Node, Properties: the key whose value comes next
  TSourcePos KeyPos;
};

std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + '.' + key;
}

bool IsNodeKey(const std::string& key) {
  return key == "name" || key == "class" || key == "properties" || key == "components";
}

// The SAX handler nlohmann's parser calls, token by token. Every callback
// first asks the cursor where its token starts, which also keeps the cursor
// in step with the parser. Faults throw EDesignError straight out of the
// parser; nlohmann holds no state that needs unwinding.
class TDesignBuilder {
 public:
  TDesignBuilder(std::string_view resource, std::string_view text, const std::size_t& consumed)
      : Resource(resource), Text(text), Cursor(text, consumed) {}

  bool null() {
    Unusable(Cursor.NextToken(false), "null", false);
    return false;
  }
  bool boolean(bool value) {
    Scalar(TDesignValue{value, Cursor.NextToken(false)}, value ? "true" : "false");
    return true;
  }
  bool number_integer(std::int64_t value) {
    Scalar(TDesignValue{value, Cursor.NextToken(true)}, std::to_string(value));
    return true;
  }
  bool number_unsigned(std::uint64_t value) {
    const TSourcePos pos = Cursor.NextToken(true);
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      Unusable(pos, std::to_string(value), true);
    }
    Scalar(TDesignValue{static_cast<std::int64_t>(value), pos}, std::to_string(value));
    return true;
  }
  // nlohmann hands over integers too large for 64 bits as floating point;
  // the raw text tells them from fractions.
  bool number_float(double /*value*/, const std::string& raw) {
    Unusable(Cursor.NextToken(true), raw, IsWholeNumberText(raw));
    return false;
  }
  bool string(std::string& value) {
    const TSourcePos pos = Cursor.NextToken(false);
    const std::string shown = QuoteForMessage(value);
    Scalar(TDesignValue{std::move(value), pos}, shown);
    return true;
  }
  bool binary(nlohmann::json::binary_t& /*value*/) { return false; }  // JSON text has none
  bool start_object(std::size_t /*elements*/) {
    Open(Cursor.NextToken(false), true);
    return true;
  }
  bool key(std::string& key) {
    Key(Cursor.NextToken(false), std::move(key));
    return true;
  }
  bool end_object() {
    Cursor.NextToken(false);
    Close();
    return true;
  }
  bool start_array(std::size_t /*elements*/) {
    Open(Cursor.NextToken(false), false);
    return true;
  }
  bool end_array() {
    Cursor.NextToken(false);
    Close();
    return true;
  }
  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::json::exception& error) {
    if (error.id == kNumberOverflow) {
      Unusable(Cursor.NextToken(true), lastToken, false);
    }
    const TSyntaxFault fault = DescribeSyntaxError(Text, error.what(), position, lastToken);
    Fail(Cursor.At(fault.Offset), fault.Message);
  }

  TDesignNode Take() { return std::move(Result); }

 private:
  static constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range.406

  [[noreturn]] void Fail(TSourcePos pos, const std::string& message) const {
    throw EDesignError(Resource, pos, message);
  }

  // What the slot the next value goes into is called, and what it takes.
  [[nodiscard]] std::pair<std::string, std::string_view> Slot() const {
    if (Frames.empty()) return {"the design data", R"(an object with "name" and "class")"};
    const TFrame& top = Frames.back();
    switch (top.Kind) {
      case TFrameKind::Node:
        if (top.Key == "properties") return {"\"properties\"", "an object"};
        if (top.Key == "components") return {"\"components\"", "a list of objects"};
        return {'"' + top.Key + '"', "a text"};
      case TFrameKind::Properties:
        return {"property \"" + Join(top.Path, top.Key) + '"', kAnyValue};
      case TFrameKind::List:
        return {"property \"" + top.Path + '[' + std::to_string(top.List.size()) + "]\"",
                kAnyValue};
      case TFrameKind::Components:
        return {"component " + std::to_string(top.Nodes.size() + 1), "an object"};
    }
    return {};
  }

  [[noreturn]] void FailExpected(TSourcePos pos, std::string_view shown) const {
    const auto [slot, expected] = Slot();
    Fail(pos, slot + ": expected " + std::string(expected) + ", got " + std::string(shown));
  }

  // null, fractions and numbers beyond 64 bits: no slot takes them.
  [[noreturn]] void Unusable(TSourcePos pos, std::string_view shown, bool outOfRange) const {
    const bool inProperty = !Frames.empty() && (Frames.back().Kind == TFrameKind::Properties ||
                                                Frames.back().Kind == TFrameKind::List);
    if (outOfRange && inProperty) {
      Fail(pos, Slot().first + ": expected a whole number that fits in 64 bits, got " +
                    std::string(shown));
    }
    FailExpected(pos, shown);
  }

  void Scalar(TDesignValue value, const std::string& shown) {
    if (Frames.empty()) FailExpected(value.Pos, shown);
    TFrame& top = Frames.back();
    switch (top.Kind) {
      case TFrameKind::Node:
        if (top.Key == "name" || top.Key == "class") {
          auto* text = std::get_if<std::string>(&value.Value);
          if (text == nullptr) break;
          (top.Key == "name" ? top.Node.Name : top.Node.ClassName) = std::move(*text);
          return;
        }
        break;
      case TFrameKind::Properties:
      case TFrameKind::List:
        Deliver(top, std::move(value));
        return;
      case TFrameKind::Components:
        break;
    }
    FailExpected(value.Pos, shown);
  }

  // A finished property value goes to the object or list that holds it.
  static void Deliver(TFrame& holder, TDesignValue value) {
    if (holder.Kind == TFrameKind::List) {
      holder.List.push_back(std::move(value));
    } else {
      holder.Object.push_back(TDesignProperty{holder.Key, std::move(value), holder.KeyPos});
    }
  }

  void Open(TSourcePos pos, bool isObject) {
    const std::string_view shown = isObject ? "an object" : "a list";
    if (Frames.size() >= kMaxDepth) {
      Fail(pos, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    TFrame frame;
    frame.Pos = pos;
    frame.Kind = isObject ? TFrameKind::Properties : TFrameKind::List;
    if (Frames.empty()) {
      if (!isObject) FailExpected(pos, shown);
      frame.Kind = TFrameKind::Node;
    } else {
      const TFrame& top = Frames.back();
      switch (top.Kind) {
        case TFrameKind::Node:
          if (top.Key == "properties" && isObject) break;
          if (top.Key != "components" || isObject) FailExpected(pos, shown);
          frame.Kind = TFrameKind::Components;
          break;
        case TFrameKind::Properties:
          frame.Path = Join(top.Path, top.Key);
          break;
        case TFrameKind::List:
          frame.Path = top.Path + '[' + std::to_string(top.List.size()) + ']';
          break;
        case TFrameKind::Components:
          if (!isObject) FailExpected(pos, shown);
          frame.Kind = TFrameKind::Node;
          break;
      }
    }
    if (frame.Kind == TFrameKind::Node) frame.Node.Pos = pos;
    Frames.push_back(std::move(frame));
  }

  void Key(TSourcePos pos, std::string key) {
    TFrame& top = Frames.back();  // the parser only calls key() inside an object
    if (top.Kind == TFrameKind::Node) {
      if (!IsNodeKey(key)) {
        Fail(pos, "unknown key \"" + key +
                      R"("; expected "name", "class", "properties" or "components")");
      }
      if (top.Keys.count(key) != 0) Fail(pos, "duplicate key \"" + key + '"');
    } else if (top.Keys.count(key) != 0) {
      Fail(pos, "duplicate property \"" + Join(top.Path, key) + '"');
    }
    top.Keys.insert(key);
    top.Key = std::move(key);
    top.KeyPos = pos;
  }

  void Close() {
    TFrame done = std::move(Frames.back());
    Frames.pop_back();
    if (done.Kind == TFrameKind::Node) {
      for (const char* required : {"name", "class"}) {
        if (done.Keys.count(required) == 0) {
          Fail(done.Pos, std::string("missing \"") + required + "\" (a text)");
        }
      }
    }
    if (Frames.empty()) {
      Result = std::move(done.Node);
      return;
    }
    TFrame& holder = Frames.back();
    switch (done.Kind) {
      case TFrameKind::Node:
        holder.Nodes.push_back(std::move(done.Node));
        break;
      case TFrameKind::Components:
        holder.Node.Components = std::move(done.Nodes);
        break;
      case TFrameKind::Properties:
        if (holder.Kind == TFrameKind::Node) {
          holder.Node.Properties = std::move(done.Object);
        } else {
          Deliver(holder, TDesignValue{std::move(done.Object), done.Pos});
        }
        break;
      case TFrameKind::List:
        Deliver(holder, TDesignValue{std::move(done.List), done.Pos});
        break;
    }
  }

  std::string_view Resource;
  std::string_view Text;
  TTokenCursor Cursor;
  std::vector<TFrame> Frames;
  TDesignNode Result;
};

}  // namespace

TDesignNode ReadDesign(std::string_view resource, std::string_view text) {
  text = WithoutByteOrderMark(text);
  TTextPositions positions(text);
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    // nlohmann would take the NUL for the end of the text and ignore the rest.
    throw EDesignError(resource, positions.At(nul), "syntax error: a NUL byte in the text");
  }
  if (IsBlank(text)) {
    throw EDesignError(resource, positions.At(text.size()),
                       R"(empty input: expected an object with "name" and "class")");
  }
  std::size_t consumed = 0;
  TDesignBuilder builder(resource, text, consumed);
  const TCountingIterator first(text.data(), text.data(), consumed);
  const TCountingIterator last(text.data() + text.size(), text.data(), consumed);
  nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                            /*strict=*/true, /*ignore_comments=*/false);
  return builder.Take();
}

}  // namespace kcl
