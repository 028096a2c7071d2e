/*
 * Turns a server target into the string libpq connects with, and into a text to show with its
 * password option dropped. ShownTarget and TargetError both pass the target through
 * ConnectionString and let libpq parse what comes back. ShownTarget then builds the target again
 * from the parsed options, percent-encoded for a URI or quoted for a conninfo string. No
 * connection is opened here.
 */
#include "app/history/store/Credentials.h"

#include <libpq-fe.h>

#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

namespace History {

namespace {

constexpr std::string_view kConninfoPrefix = "postgresql:";

// substr stops at the end of a text shorter than `start`, which then compares unequal, so no
// length test is needed.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool IsUri(std::string_view text) {
  return StartsWith(text, "postgresql://") || StartsWith(text, "postgres://");
}

// Every byte but RFC 3986's unreserved ones percent-encoded, which libpq
// decodes in each part of a URI (a socket directory as a host included).
std::string Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      // A '/' is byte 0x2f and becomes "%2F". The cast to unsigned char keeps bytes above 0x7f
      // from giving a negative index.
      encoded += {'%', kHex[byte >> 4], kHex[byte & 0xf]};
    }
  }
  return encoded;
}

// A conninfo value in single quotes, its quotes and backslashes escaped.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

struct TOption {
  std::string Keyword;
  std::string Value;
};

struct TFreeOptions {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

std::string UriWithout(const std::vector<TOption>& options) {
  std::string user;
  std::string host;
  std::string port;
  std::string dbname;
  std::string query;
  for (const TOption& option : options) {
    if (option.Keyword == "user") {
      user = option.Value;
    } else if (option.Keyword == "host" && option.Value.find(',') == std::string::npos) {
      host = option.Value;
    } else if (option.Keyword == "port" && option.Value.find(',') == std::string::npos) {
      port = option.Value;
    } else if (option.Keyword == "dbname") {
      dbname = option.Value;
    } else {
      // Lists of hosts or ports come here too, as parameters: host "a,b" gives "?host=a%2Cb".
      query += (query.empty() ? "?" : "&") + Encode(option.Keyword) + "=" + Encode(option.Value);
    }
  }
  std::string uri = "postgresql://";
  if (!user.empty()) uri += Encode(user) + "@";
  // The colons of an IPv6 host are encoded as well, so the one added below is the only one that
  // can start the port.
  uri += Encode(host);
  if (!port.empty()) uri += ":" + Encode(port);
  if (!dbname.empty()) uri += "/" + Encode(dbname);
  return uri + query;
}

std::string ConninfoWithout(const std::vector<TOption>& options) {
  std::string conninfo;
  for (const TOption& option : options) {
    conninfo += (conninfo.empty() ? "" : " ") + option.Keyword + "=" + Quoted(option.Value);
  }
  return std::string(kConninfoPrefix) + conninfo;
}

}  // namespace

bool IsServerTarget(const std::string& target) {
  return StartsWith(target, kConninfoPrefix) || StartsWith(target, "postgres://");
}

std::string ConnectionString(const std::string& target) {
  // A URI can start with "postgresql:" too, so it must be told apart before the prefix is cut off.
  if (IsUri(target)) return target;
  // "postgresql:host=db" gives "host=db". The min keeps substr from throwing on a target shorter
  // than the prefix.
  return target.substr(std::min(target.size(), kConninfoPrefix.size()));
}

std::string ShownTarget(const std::string& target) {
  const std::string connection = ConnectionString(target);
  if (connection.empty()) return target;
  char* error = nullptr;
  const std::unique_ptr<PQconninfoOption, TFreeOptions> parsed(
      PQconninfoParse(connection.c_str(), &error));
  PQfreemem(error);
  if (!parsed) return IsUri(target) ? "postgresql://..." : std::string(kConninfoPrefix) + "...";
  bool hadPassword = false;
  std::vector<TOption> kept;
  for (const PQconninfoOption* option = parsed.get(); option->keyword != nullptr; ++option) {
    // libpq lists every option it knows; those the string does not set have a null value, and no
    // defaults from the environment are filled in.
    if (option->val == nullptr) continue;
    if (std::string_view(option->keyword) == "password") {
      hadPassword = true;
    } else {
      kept.push_back({option->keyword, option->val});
    }
  }
  if (!hadPassword) return target;
  return IsUri(target) ? UriWithout(kept) : ConninfoWithout(kept);
}

std::string TargetError(const std::string& target) {
  char* error = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(ConnectionString(target).c_str(), &error);
  PQconninfoFree(parsed);
  if (parsed != nullptr) return {};
  std::string message = error != nullptr ? error : "libpq cannot read it";
  PQfreemem(error);
  // Everything from the first double quote on is dropped, the words after it too; without a quote,
  // find gives npos and the whole message stays.
  message = message.substr(0, message.find('"'));
  while (!message.empty() &&
         (std::isspace(static_cast<unsigned char>(message.back())) != 0 || message.back() == ':')) {
    message.pop_back();
  }
  return message.empty() ? "libpq cannot read it" : message;
}

}  // namespace History
