#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <variant>

#include "kcl/DesignData.h"

namespace kcl {
namespace {

// Line 1 starts the text; the Japanese caption on line 4 puts three
// three-byte code points before "Tag", whose column must count them once.
constexpr std::string_view kForm = R"({ "name": "Test", "class": "TTest",
  "properties": {
    "Left": 184, "Top": -12,
    "Caption": "日本語", "Tag": 7,
    "Font": { "Name": "IPAGothic", "Height": -9223372036854775808 },
    "BorderIcons": ["biSystemMenu", "biMinimize"],
    "Visible": true, "Enabled": false, "Big": 9223372036854775807 },
  "components": [
    { "class": "TLabel", "name": "Label1", "properties": { "Caption": "ラベル" } },
    { "name": "Button1", "class": "TButton" } ] })";

template <class T>
const T& As(const TDesignValue& value) {
  const T* held = std::get_if<T>(&value.Value);
  if (held == nullptr) throw std::logic_error("value holds another type");
  return *held;
}

TEST(DesignReader, ReadsEveryKindOfValueInFileOrderWithPositions) {
  const TDesignNode form = ReadDesign("TTEST", kForm);
  EXPECT_EQ(form.Name, "Test");
  EXPECT_EQ(form.ClassName, "TTest");
  EXPECT_EQ(form.Pos, (TSourcePos{1, 1}));

  const auto& props = form.Properties;
  std::vector<std::string> names;
  names.reserve(props.size());
  for (const TDesignProperty& p : props) names.push_back(p.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Left", "Top", "Caption", "Tag", "Font", "BorderIcons",
                                             "Visible", "Enabled", "Big"}));

  EXPECT_EQ(As<std::int64_t>(props[0].Value), 184);
  EXPECT_EQ(props[0].Pos, (TSourcePos{3, 5}));
  EXPECT_EQ(props[0].Value.Pos, (TSourcePos{3, 13}));
  EXPECT_EQ(As<std::int64_t>(props[1].Value), -12);
  EXPECT_EQ(props[1].Value.Pos, (TSourcePos{3, 25}));
  EXPECT_EQ(As<std::string>(props[2].Value), "日本語");
  EXPECT_EQ(props[3].Pos, (TSourcePos{4, 23}));
  EXPECT_EQ(props[3].Value.Pos, (TSourcePos{4, 30}));

  const auto& font = As<TDesignValue::TObject>(props[4].Value);
  EXPECT_EQ(props[4].Value.Pos, (TSourcePos{5, 13}));
  ASSERT_EQ(font.size(), 2U);
  EXPECT_EQ(font[0].Name, "Name");
  EXPECT_EQ(As<std::string>(font[0].Value), "IPAGothic");
  EXPECT_EQ(font[1].Name, "Height");
  EXPECT_EQ(As<std::int64_t>(font[1].Value), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(font[1].Pos, (TSourcePos{5, 36}));

  const auto& icons = As<TDesignValue::TList>(props[5].Value);
  ASSERT_EQ(icons.size(), 2U);
  EXPECT_EQ(As<std::string>(icons[0]), "biSystemMenu");
  EXPECT_EQ(As<std::string>(icons[1]), "biMinimize");
  EXPECT_EQ(icons[1].Pos, (TSourcePos{6, 37}));

  EXPECT_TRUE(As<bool>(props[6].Value));
  EXPECT_FALSE(As<bool>(props[7].Value));
  EXPECT_EQ(As<std::int64_t>(props[8].Value), std::numeric_limits<std::int64_t>::max());

  ASSERT_EQ(form.Components.size(), 2U);
  const TDesignNode& label = form.Components[0];
  EXPECT_EQ(label.Name, "Label1");
  EXPECT_EQ(label.ClassName, "TLabel");
  EXPECT_EQ(label.Pos, (TSourcePos{9, 5}));
  ASSERT_EQ(label.Properties.size(), 1U);
  EXPECT_EQ(As<std::string>(label.Properties[0].Value), "ラベル");
  EXPECT_EQ(form.Components[1].Name, "Button1");
  EXPECT_TRUE(form.Components[1].Properties.empty());
}

TEST(DesignReader, SkipsAByteOrderMarkAndAcceptsEmptyContainers) {
  const TDesignNode form = ReadDesign(
      "T",
      "\xEF\xBB\xBF{\"name\":\"A\",\"class\":\"B\",\"properties\":{\"S\":[]},\"components\":[]}");
  EXPECT_EQ(form.Pos, (TSourcePos{1, 1}));
  ASSERT_EQ(form.Properties.size(), 1U);
  EXPECT_TRUE(As<TDesignValue::TList>(form.Properties[0].Value).empty());
  EXPECT_TRUE(form.Components.empty());
}

// Positions come from stepping through the text beside the parsed values:
// an escaped quote or bracket inside a string must not end it early.
TEST(DesignReader, PositionsStayInStepPastEscapesAndNestedValues) {
  const TDesignNode form = ReadDesign("T", R"({"name": "A", "class": "B", "properties": {
 "S": "x\"}],\\", "L": [1, {"C": -2}], "D": 3 }})");
  const auto& props = form.Properties;
  ASSERT_EQ(props.size(), 3U);
  EXPECT_EQ(As<std::string>(props[0].Value), "x\"}],\\");
  EXPECT_EQ(props[1].Pos, (TSourcePos{2, 19}));
  EXPECT_EQ(props[2].Pos, (TSourcePos{2, 40}));
  EXPECT_EQ(props[2].Value.Pos, (TSourcePos{2, 45}));
}

struct TBrokenCase {
  const char* What;
  std::string Text;
  const char* Where;  // "line:column"
  const char* Word;   // part of the message
};

// Names a case by what it breaks where gtest shows the parameter (the test
// list, a failure), rather than dumping the struct's bytes.
void PrintTo(const TBrokenCase& c, std::ostream* os) { *os << c.What; }

std::string Nested(int depth) {
  std::string text = R"({"name": "A", "class": "B", "properties": {"P": )";
  text += std::string(depth, '[') + std::string(depth, ']') + "}}";
  return text;
}

class DesignReaderBroken : public testing::TestWithParam<TBrokenCase> {};

TEST_P(DesignReaderBroken, NamesTheFaultAndWhereItIs) {
  const TBrokenCase& c = GetParam();
  try {
    ReadDesign("TTEST", c.Text);
    FAIL() << "no error for " << c.What;
  } catch (const EDesignError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("TTEST:" + std::string(c.Where) + ": ", 0), 0U) << what;
    EXPECT_NE(what.find(c.Word), std::string::npos) << what;
    EXPECT_EQ(what.find("json.exception"), std::string::npos) << what;
  }
}

const std::string kHead = R"({"name": "A", "class": "B", "properties": {)";  // 43 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignReaderBroken,
    testing::Values(
        TBrokenCase{"missing brace", "{\"name\": \"A\",\n \"class\": \"B\"", "2:14",
                    "end of input"},
        TBrokenCase{"missing value", R"({"name": })", "1:10",
                    "unexpected '}'; expected '[', '{', or a literal"},
        TBrokenCase{"unterminated string", "{\"name\": \"A,\n \"class\": \"B\"}", "1:13",
                    "control character U+000A (LF) must be escaped"},
        TBrokenCase{"unterminated at end", "{\"name\": \"A", "1:12", "missing closing quote"},
        TBrokenCase{"bad escape", R"({"name": "a\q"})", "1:13", "backslash"},
        TBrokenCase{"ill-formed UTF-8", "{\"name\": \"\xC3\x28\"}", "1:12", "UTF-8"},
        TBrokenCase{"key not quoted", R"({name: "A"})", "1:3", "invalid literal"},
        TBrokenCase{"missing colon", R"({"name" "A"})", "1:11",
                    "unexpected string literal; expected ':'"},
        TBrokenCase{"trailing garbage", R"({"name": "A", "class": "B"} })", "1:29",
                    "expected end of input"},
        TBrokenCase{"empty input", "", "1:1", "unexpected end of input"},
        TBrokenCase{"blank input", "  \n  ", "2:3", "unexpected end of input"},
        TBrokenCase{"top level list", "[1]", "1:1", "expected an object"},
        TBrokenCase{"wrong type of name", R"({"name": 5, "class": "B"})", "1:10",
                    "\"name\": expected a text, got 5"},
        TBrokenCase{"missing class", "\n  {\"name\": \"A\"}", "2:3", "missing \"class\""},
        TBrokenCase{"unknown key", R"({"name": "A", "klass": "B"})", "1:15",
                    "unknown key \"klass\""},
        TBrokenCase{"duplicate key", R"({"name": "A", "name": "B"})", "1:15", "duplicate key"},
        TBrokenCase{"properties not an object", R"({"name": "A", "properties": [1]})", "1:29",
                    "\"properties\": expected an object, got a list"},
        TBrokenCase{"component not an object",
                    R"({"name": "A", "components": [{"name": "x", "class": "y"}, 7]})", "1:59",
                    "component 2: expected an object, got 7"},
        TBrokenCase{"component without name", R"({"components": [ {"class": "C"}]})", "1:18",
                    "missing \"name\""},
        TBrokenCase{"fraction", kHead + "\n  \"Top\": 3,\n  \"Left\": 1.5}}", "3:11",
                    "property \"Left\": expected a whole number, a text, true/false, a list or an "
                    "object, got 1.5"},
        TBrokenCase{"exponent", kHead + R"("Left": 1e3}})", "1:52", "got 1e3"},
        TBrokenCase{"overflowing exponent", kHead + R"("Left": 1e999}})", "1:52",
                    "number overflow parsing '1e999'"},
        TBrokenCase{"beyond 64 bits", kHead + R"("Left": 9223372036854775808}})", "1:52",
                    "fits in 64 bits"},
        TBrokenCase{"below 64 bits", kHead + R"("Left": -9223372036854775809}})", "1:52",
                    "fits in 64 bits"},
        TBrokenCase{"null", kHead + R"("Font": {"Name": null}}})", "1:61",
                    "property \"Font.Name\": expected a whole number"},
        TBrokenCase{"null in a list", kHead + R"("Set": ["a", null]}})", "1:57",
                    "property \"Set[1]\""},
        TBrokenCase{"duplicate property", kHead + R"("Left": 1, "Top": 2, "Left": 3}})", "1:65",
                    "duplicate property \"Left\""},
        TBrokenCase{"duplicate nested property", kHead + R"("Font": {"A": 1, "A": 2}}})", "1:61",
                    "duplicate property \"Font.A\""},
        TBrokenCase{"nesting too deep", Nested(40), "1:79", "nesting deeper than 32"},
        TBrokenCase{"NUL byte", std::string("{\"name\"\0:", 9), "1:8", "NUL"}),
    [](const testing::TestParamInfo<TBrokenCase>& info) {
      std::string name;
      for (const char* c = info.param.What; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
      }
      return name;
    });

TEST(DesignReader, AcceptsNestingUpToTheLimit) {
  // The form object and its properties object are two levels of the 32.
  EXPECT_NO_THROW(ReadDesign("T", Nested(30)));
}

TEST(DesignReader, ErrorWithoutPositionOmitsIt) {
  EXPECT_STREQ(EDesignError("TTEST", TSourcePos{}, "gone").what(), "TTEST: gone");
}

}  // namespace
}  // namespace kcl
