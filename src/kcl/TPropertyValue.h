// One property of the design data on its way into a component: typed access
// to its value, and errors that name the resource, the line and column, the
// component and the property.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kcl/DesignData.h"
#include "kcl/Graphics.h"
#include "kcl/TPublished.h"

namespace kcl {

class TFont;

class TPropertyValue {
 public:
  TPropertyValue(std::string_view resource, std::string_view component,
                 const TDesignProperty& property, const TPublished& published);

  [[nodiscard]] const std::string& Name() const { return Property_.Name; }
  [[nodiscard]] int Int() const;
  [[nodiscard]] const std::string& Text() const;
  [[nodiscard]] bool Bool() const;
  // A number (0x00BBGGRR) or a colour name such as "clWhite".
  [[nodiscard]] TColor Color() const;
  // One of `names`, mapped to its value.
  template <class E>
  [[nodiscard]] E Ident(std::initializer_list<std::pair<std::string_view, E>> names) const {
    const std::string& text = Text();
    for (const auto& [name, value] : names) {
      if (name == text) return value;
    }
    Fail("unknown value \"" + text + "\"");
  }
  // A list of names, each of which must be in `allowed`.
  [[nodiscard]] std::vector<std::string> Set(std::initializer_list<std::string_view> allowed) const;
  // An event property: the published method it names.
  [[nodiscard]] TNotifyEvent Method() const;
  // A nested font object: Name, Height, Size, Color, Style.
  void ReadFont(TFont& font) const;

  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void Unknown() const;

 private:
  std::string_view Resource_;
  std::string_view Component_;
  const TDesignProperty& Property_;
  const TPublished& Published_;
};

}  // namespace kcl
