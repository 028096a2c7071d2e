/*
 * Converts one parsed design value to the type a component asks for, or throws an EDesignError
 * that says where and why. Each typed getter looks for its own alternative in the value's variant
 * and calls Fail when another one is there, so callers get a usable result or an exception.
 * Colours and event methods are looked up by name, the latter among what the form published.
 * ReadFont wraps each member of a nested object in a value of its own, so that the same checks and
 * messages apply one level down.
 */
#include "kcl/TPropertyValue.h"

#include <array>
#include <limits>

#include "kcl/TFont.h"

namespace kcl {
namespace {

struct TColorName {
  std::string_view Name;
  TColor Value;
};

// Names are compared exactly, case included; a colour not listed here has to be written as a
// number. The array size must follow the number of entries.
constexpr std::array<TColorName, 16> kColorNames{{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clRed", clRed},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clBtnHighlight", clBtnHighlight},
}};

// The cases follow the order of the variant's alternatives: integer, string, bool, list, object.
// Reordering those means reordering these.
const char* KindOf(const TDesignValue& value) {
  switch (value.Value.index()) {
    case 0:
      return "a whole number";
    case 1:
      return "a text";
    case 2:
      return "true/false";
    case 3:
      return "a list";
    default:
      return "an object";
  }
}

}  // namespace

// Keeps views and references, not copies, so the resource name, component name, property and
// published tables must outlive this object.
TPropertyValue::TPropertyValue(std::string_view resource, std::string_view component,
                               const TDesignProperty& property, const TPublished& published)
    : Resource_(resource), Component_(component), Property_(property), Published_(published) {}

void TPropertyValue::Fail(const std::string& message) const {
  // Points at the value, since the property itself is known; Unknown points at the property's name
  // instead.
  throw EDesignError(Resource_, Property_.Value.Pos,
                     std::string(Component_) + "." + Property_.Name + ": " + message);
}

void TPropertyValue::Unknown() const {
  throw EDesignError(Resource_, Property_.Pos,
                     std::string(Component_) + ": unknown property \"" + Property_.Name + "\"");
}

int TPropertyValue::Int() const {
  const auto* number = std::get_if<std::int64_t>(&Property_.Value.Value);
  // Fail never returns, so the pointer is not null from here on. The other getters rely on this
  // too.
  if (number == nullptr)
    Fail(std::string("expected a whole number, got ") + KindOf(Property_.Value));
  // The data holds 64-bit numbers: 2147483648 is refused here instead of turning negative in the
  // cast.
  if (*number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
    Fail("number out of range");
  }
  return static_cast<int>(*number);
}

const std::string& TPropertyValue::Text() const {
  const auto* text = std::get_if<std::string>(&Property_.Value.Value);
  if (text == nullptr) Fail(std::string("expected a text, got ") + KindOf(Property_.Value));
  return *text;
}

bool TPropertyValue::Bool() const {
  const auto* flag = std::get_if<bool>(&Property_.Value.Value);
  if (flag == nullptr) Fail(std::string("expected true or false, got ") + KindOf(Property_.Value));
  return *flag;
}

TColor TPropertyValue::Color() const {
  if (const auto* number = std::get_if<std::int64_t>(&Property_.Value.Value)) {
    // The upper limit takes in all 32 bits because system colours have the top bit set. Negative
    // numbers are refused, not wrapped around.
    if (*number < 0 || *number > 0xFFFFFFFF) Fail("colour out of range");
    return static_cast<TColor>(*number);
  }
  // What is not a number must be a name, so a list or a bool fails in Text with its kind named.
  const std::string& name = Text();
  for (const auto& entry : kColorNames) {
    if (entry.Name == name) return entry.Value;
  }
  Fail("unknown colour \"" + name + "\"");
}

std::vector<std::string> TPropertyValue::Set(
    std::initializer_list<std::string_view> allowed) const {
  const auto* list = std::get_if<TDesignValue::TList>(&Property_.Value.Value);
  if (list == nullptr) Fail(std::string("expected a list, got ") + KindOf(Property_.Value));
  std::vector<std::string> names;
  for (const TDesignValue& item : *list) {
    const auto* name = std::get_if<std::string>(&item.Value);
    // An item that is not a string counts as unknown as well. The error carries the item's own
    // position, not that of the whole list.
    bool known = false;
    for (std::string_view candidate : allowed)
      known = known || (name != nullptr && *name == candidate);
    if (!known) {
      throw EDesignError(Resource_, item.Pos,
                         std::string(Component_) + "." + Property_.Name + ": unknown set member");
    }
    names.push_back(*name);
  }
  return names;
}

TNotifyEvent TPropertyValue::Method() const {
  const std::string& name = Text();
  for (const TPublishedMethod& method : Published_.Methods) {
    if (method.Name == name) return method.Method;
  }
  Fail("no published method \"" + name + "\"");
}

void TPropertyValue::ReadFont(TFont& font) const {
  const auto* members = std::get_if<TDesignValue::TObject>(&Property_.Value.Value);
  if (members == nullptr) Fail(std::string("expected an object, got ") + KindOf(Property_.Value));
  // Extends the path for messages: a bad height is reported as "Label1.Font.Height". The string
  // must stay alive through the loop because each value holds only a view of it.
  const std::string owner = std::string(Component_) + "." + Property_.Name;
  // Members take effect in the order in which the data lists them.
  for (const TDesignProperty& member : *members) {
    const TPropertyValue value(Resource_, owner, member, Published_);
    if (member.Name == "Name") {
      font.SetName(value.Text());
    } else if (member.Name == "Height") {
      font.SetHeight(value.Int());
    } else if (member.Name == "Size") {
      font.SetSize(value.Int());
    } else if (member.Name == "Color") {
      font.SetColor(value.Color());
    } else if (member.Name == "Style") {
      const auto styles = value.Set({"fsBold"});
      // Set accepts nothing but "fsBold", so a list with entries means bold, and an empty list
      // turns bold off.
      font.SetBold(!styles.empty());
    } else {
      value.Unknown();
    }
  }
}

}  // namespace kcl
