#include "app/Secrets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace History {

namespace {

constexpr std::array<std::string_view, 2> kSchemes = {"postgresql://", "postgres://"};
constexpr std::string_view kConninfoPrefix = "postgresql:";

enum class TForm { None, Uri, Conninfo };

TForm FormOf(std::string_view text) {
  if (std::any_of(kSchemes.begin(), kSchemes.end(),
                  [text](std::string_view scheme) { return text.starts_with(scheme); })) {
    return TForm::Uri;
  }
  return text.starts_with(kConninfoPrefix) ? TForm::Conninfo : TForm::None;
}

// Where the target in `argument` starts: at its start, or after its first
// '=' (--history=TARGET).
std::size_t TargetStart(std::string_view argument) {
  if (FormOf(argument) != TForm::None) return 0;
  const std::size_t equals = argument.find('=');
  if (equals != std::string_view::npos && FormOf(argument.substr(equals + 1)) != TForm::None) {
    return equals + 1;
  }
  return std::string_view::npos;
}

std::size_t SchemeLength(std::string_view uri) {
  for (std::string_view scheme : kSchemes) {
    if (uri.starts_with(scheme)) return scheme.size();
  }
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parts of the URI in an argument that hold a password.
struct TUriParts {
  std::size_t PasswordBegin = std::string_view::npos;  // the user info's ':'
  std::size_t PasswordEnd = 0;                         // its '@'
  std::size_t Question = std::string_view::npos;       // where the query starts
  std::vector<std::string_view> Parameters;            // the query's, in order
};

bool IsPasswordParameter(std::string_view parameter) {
  const std::size_t equals = parameter.find('=');
  return equals != std::string_view::npos &&
         PercentDecoded(parameter.substr(0, equals)) == "password";
}

TUriParts UriParts(std::string_view argument, std::size_t start) {
  TUriParts parts;
  const std::size_t rest = start + SchemeLength(argument.substr(start));
  // libpq takes the user info to end at the first '@' before any '/'.
  const std::size_t mark = argument.find_first_of("@/", rest);
  std::size_t host = rest;
  if (mark != std::string_view::npos && argument[mark] == '@') {
    host = mark + 1;
    const std::size_t colon = argument.find(':', rest);
    if (colon < mark) {
      parts.PasswordBegin = colon;
      parts.PasswordEnd = mark;
    }
  }
  parts.Question = argument.find('?', host);
  if (parts.Question == std::string_view::npos) return parts;
  std::size_t begin = parts.Question + 1;
  for (;;) {
    const std::size_t end = std::min(argument.find('&', begin), argument.size());
    parts.Parameters.push_back(argument.substr(begin, end - begin));
    if (end == argument.size()) break;
    begin = end + 1;
  }
  return parts;
}

// An argument's passwords and the argument without them.
struct TScrubbed {
  std::vector<std::string> Passwords;
  std::string Shown;
};

TScrubbed ScrubUri(std::string_view argument, std::size_t start) {
  const TUriParts parts = UriParts(argument, start);
  TScrubbed scrubbed;
  std::size_t from = 0;
  if (parts.PasswordBegin != std::string_view::npos) {
    scrubbed.Passwords.emplace_back(
        argument.substr(parts.PasswordBegin + 1, parts.PasswordEnd - parts.PasswordBegin - 1));
    scrubbed.Shown = argument.substr(0, parts.PasswordBegin);
    from = parts.PasswordEnd;
  }
  scrubbed.Shown += argument.substr(from, std::min(parts.Question, argument.size()) - from);
  std::string query;
  for (std::string_view parameter : parts.Parameters) {
    if (IsPasswordParameter(parameter)) {
      scrubbed.Passwords.emplace_back(parameter.substr(parameter.find('=') + 1));
      continue;
    }
    query += query.empty() ? "?" : "&";
    query += parameter;
  }
  scrubbed.Shown += query;
  return scrubbed;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One keyword=value pair of a conninfo string, read as libpq reads it:
// the keyword up to '=' (spaces around it allowed), the value up to a
// space or in single quotes, a backslash taking the next byte as it is.
struct TPair {
  std::string_view Text;  // the pair as written
  std::string_view Keyword;
  std::string Value;  // unescaped
};

std::vector<TPair> Pairs(std::string_view conninfo) {
  std::vector<TPair> pairs;
  std::size_t at = 0;
  const auto skipSpaces = [&] {
    while (at < conninfo.size() && IsSpace(conninfo[at])) ++at;
  };
  for (skipSpaces(); at < conninfo.size(); skipSpaces()) {
    TPair pair;
    const std::size_t begin = at;
    while (at < conninfo.size() && conninfo[at] != '=' && !IsSpace(conninfo[at])) ++at;
    pair.Keyword = conninfo.substr(begin, at - begin);
    skipSpaces();
    if (at < conninfo.size() && conninfo[at] == '=') ++at;
    skipSpaces();
    const bool quoted = at < conninfo.size() && conninfo[at] == '\'';
    if (quoted) ++at;
    while (at < conninfo.size()) {
      const char c = conninfo[at];
      if (quoted ? c == '\'' : IsSpace(c)) {
        if (quoted) ++at;
        break;
      }
      if (c == '\\' && at + 1 < conninfo.size()) ++at;
      pair.Value += conninfo[at++];
    }
    pair.Text = conninfo.substr(begin, at - begin);
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

TScrubbed ScrubConninfo(std::string_view argument, std::size_t start) {
  const std::size_t pairsStart = start + kConninfoPrefix.size();
  const std::vector<TPair> pairs = Pairs(argument.substr(pairsStart));
  TScrubbed scrubbed;
  if (std::none_of(pairs.begin(), pairs.end(),
                   [](const TPair& pair) { return pair.Keyword == "password"; })) {
    scrubbed.Shown = argument;
    return scrubbed;
  }
  scrubbed.Shown = argument.substr(0, pairsStart);
  bool first = true;
  for (const TPair& pair : pairs) {
    if (pair.Keyword == "password") {
      std::string_view written = pair.Text.substr(pair.Text.find('=') + 1);
      while (!written.empty() && IsSpace(written.front())) written.remove_prefix(1);
      scrubbed.Passwords.emplace_back(written);
      scrubbed.Passwords.push_back(pair.Value);
      continue;
    }
    if (!first) scrubbed.Shown += ' ';
    first = false;
    scrubbed.Shown += pair.Text;
  }
  return scrubbed;
}

TScrubbed Scrub(std::string_view argument) {
  const std::size_t start = TargetStart(argument);
  if (start == std::string_view::npos) return {{}, std::string(argument)};
  return FormOf(argument.substr(start)) == TForm::Uri ? ScrubUri(argument, start)
                                                      : ScrubConninfo(argument, start);
}

std::vector<std::string>& Secrets() {
  static std::vector<std::string> secrets;
  return secrets;
}

}  // namespace

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::vector<std::string> Passwords(std::string_view argument) { return Scrub(argument).Passwords; }

std::string WithoutPasswords(std::string_view argument) { return Scrub(argument).Shown; }

void RememberSecret(std::string_view secret) {
  if (secret.empty()) return;
  auto& secrets = Secrets();
  for (std::string each : {std::string(secret), PercentDecoded(secret)}) {
    if (!each.empty() && std::find(secrets.begin(), secrets.end(), each) == secrets.end()) {
      secrets.push_back(std::move(each));
    }
  }
  // The longest first, so a secret that holds another is replaced whole.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string Redacted(std::string text) {
  for (const std::string& secret : Secrets()) {
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

std::vector<std::string> HideArgumentPasswords(int argc, char** argv) {
  std::vector<std::string> given(argv, argv + argc);
  if (const char* password = std::getenv("PGPASSWORD")) RememberSecret(password);
  std::vector<std::string> shown;
  bool changed = false;
  for (const std::string& argument : given) {
    for (const std::string& password : Passwords(argument)) RememberSecret(password);
    shown.push_back(WithoutPasswords(argument));
    changed = changed || shown.back().size() != argument.size();
  }
  if (!changed) return given;
  bool adjacent = true;
  for (int i = 0; i + 1 < argc; ++i) {
    adjacent = adjacent && argv[i + 1] == argv[i] + given[i].size() + 1;
  }
  if (!adjacent) {
    for (int i = 0; i < argc; ++i) {
      std::memcpy(argv[i], shown[i].c_str(), shown[i].size() + 1);
      std::memset(argv[i] + shown[i].size(), 0, given[i].size() - shown[i].size());
    }
    return given;
  }
  char* const end = argv[argc - 1] + given[argc - 1].size() + 1;
  char* at = argv[0];
  for (int i = 0; i < argc; ++i) {
    std::memmove(at, shown[i].c_str(), shown[i].size() + 1);
    argv[i] = at;
    at += shown[i].size() + 1;
  }
  std::memset(at, 0, static_cast<std::size_t>(end - at));
  return given;
}

}  // namespace History
