// Every label's and the button's text fits the box the design gives it, at
// the design's size, in the font the backend actually opens for the design
// face. Labels are not refitted when the window is made, so a text wider
// than its box is cut off on the screen ("Version 1.0").
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "X11BackendFixture.h"

namespace kolmira_x11_test {
namespace {

// The main window's design data, read from the source tree.
const nlohmann::json& Design() {
  static const nlohmann::json design = [] {
    std::ifstream in(KOLMIRA_DESIGN_JSON);
    return nlohmann::json::parse(in);
  }();
  return design;
}

const nlohmann::json& ComponentProperties(const std::string& name) {
  for (const nlohmann::json& component : Design().at("components")) {
    if (component.at("name") == name) return component.at("properties");
  }
  throw std::runtime_error("the design has no component " + name);
}

// The components with a text, and what the text is (the credit line is the
// design's own).
struct DesignText {
  const char* component;
  const char* caption;  // nullptr: whatever the design says
};

const DesignText kTexts[] = {
    {"Label1", "押すべし"},     {"Label2", "↓"},     {"Label3", "Kolmira"},
    {"Label4", "Version 1.00"}, {"Label5", nullptr}, {"Button1", "スタート"},
};

void PrintTo(const DesignText& text, std::ostream* out) { *out << text.component; }

class DesignTextFitTest : public BackendTest<false>,
                          public ::testing::WithParamInterface<DesignText> {};

TEST_P(DesignTextFitTest, TheTextIsNoWiderThanItsBox) {
  const nlohmann::json& properties = ComponentProperties(GetParam().component);
  const std::string caption = properties.at("Caption");
  if (GetParam().caption != nullptr) {
    ASSERT_EQ(caption, GetParam().caption);
  }
  const nlohmann::json& font = properties.at("Font");
  const std::vector<std::string> style = font.at("Style");
  const sys::LogFont request{font.at("Name"), font.at("Height"),
                             std::find(style.begin(), style.end(), "fsBold") != style.end()};
  const int box = properties.at("Width");

  const sys::FontId opened = System().CreateFont(request);
  const sys::FontMetrics metrics = System().GetFontMetrics(opened);
  const sys::Size extent = System().GetTextExtent(opened, caption);
  EXPECT_LE(extent.Width, box) << "\"" << caption << "\" in " << metrics.Face << " at "
                               << -request.Height << " px" << (request.Bold ? " bold" : "");
  EXPECT_LE(extent.Height, properties.at("Height").get<int>()) << metrics.Face;
  System().DeleteFont(opened);
}

INSTANTIATE_TEST_SUITE_P(Design, DesignTextFitTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.component); });

}  // namespace
}  // namespace kolmira_x11_test
