// Design data: the stored description of a form and its components, as the
// reader hands it to the class library. The reader knows the syntax only;
// what a property means is up to the class that receives it.
//
// The text form is JSON:
//   { "name": "Test", "class": "TTest",
//     "properties": { "Left": 184, "Caption": "Kolmira",
//                     "Font": { "Name": "...", "Height": -12 },
//                     "BorderIcons": ["biSystemMenu", "biMinimize"],
//                     "OnCreate": "FormCreate" },
//     "components": [ { "name": "Label1", "class": "TLabel", "properties": {...} } ] }
// Properties keep the order in which the file gives them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kcl {

struct TSourcePos {
  int Line = 0;  // 1-based; 0 = unknown
  int Column = 0;
  bool operator==(const TSourcePos&) const = default;
};

struct TDesignProperty;

// A property value: a whole number, a text (identifiers such as "bsSingle"
// or "clWhite" are texts too), a truth value, a list (sets), or a nested
// object (a font).
struct TDesignValue {
  using TList = std::vector<TDesignValue>;
  using TObject = std::vector<TDesignProperty>;
  std::variant<std::int64_t, std::string, bool, TList, TObject> Value;
  TSourcePos Pos;
};

struct TDesignProperty {
  std::string Name;
  TDesignValue Value;
  TSourcePos Pos;
};

struct TDesignNode {
  std::string Name;
  std::string ClassName;
  std::vector<TDesignProperty> Properties;
  std::vector<TDesignNode> Components;
  TSourcePos Pos;
};

// Broken design data. what() reads "<resource>:<line>:<column>: <message>"
// (or "<resource>: <message>" when no position is known).
class EDesignError : public std::runtime_error {
 public:
  EDesignError(std::string_view resource, TSourcePos pos, std::string_view message);
};

// Parses `text`, the resource called `resource`. Throws EDesignError with
// the line and column of the first fault: a syntax error, a missing or
// mistyped "name"/"class", an unknown member key, a value of a type the
// format has no use for (a fraction, null).
TDesignNode ReadDesign(std::string_view resource, std::string_view text);

}  // namespace kcl
