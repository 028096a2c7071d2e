#include "app/runner/compare/FieldLocator.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace Runner::Compare {
namespace {

using nlohmann::json;

// Keeps the path from the document to the value being read: for each open
// object the key last read, for each open list how many elements it holds
// so far (the index of the one being read).
class TPathKeeper : public nlohmann::json_sax<json> {
 public:
  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& key) override {
    Levels.back().Key = key;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string& token,
                   const nlohmann::detail::exception&) override {
    Token = token;
    return false;
  }

  TFieldLocator Located() const { return {Field(), Token}; }

 private:
  struct TLevel {
    bool List = false;
    std::size_t Index = 0;
    std::string Key;
  };

  bool Value() {
    if (!Levels.empty() && Levels.back().List) ++Levels.back().Index;
    return true;
  }
  bool Open(bool list) {
    Levels.push_back({list, 0, {}});
    return true;
  }
  bool Close() {
    Levels.pop_back();
    return Value();
  }

  std::string Field() const {
    const auto at = [&](std::size_t k, bool list) {
      return Levels.size() > k && Levels[k].List == list;
    };
    // runs[i].key and runs[i].phases_us.key, as the checks of a run say it.
    if (at(0, false) && Levels[0].Key == "runs" && at(1, true) && at(2, false)) {
      const std::string run = "run " + std::to_string(Levels[1].Index + 1) + ": ";
      if (Levels.size() == 3) return run + "field \"" + Levels[2].Key + "\"";
      if (Levels.size() == 4 && !Levels[3].List)
        return run + Levels[2].Key + ": field \"" + Levels[3].Key + "\"";
    }
    std::string path;
    for (const TLevel& level : Levels) {
      if (level.List) {
        path += "[" + std::to_string(level.Index) + "]";
      } else {
        path += (path.empty() ? "" : ".") + level.Key;
      }
    }
    return path.empty() ? "the document" : "field \"" + path + "\"";
  }

  std::vector<TLevel> Levels;
  std::string Token;
};

}  // namespace

TFieldLocator LocateParseError(const std::string& text) {
  TPathKeeper keeper;
  json::sax_parse(text, &keeper);
  return keeper.Located();
}

}  // namespace Runner::Compare
