// A server store's target as messages show it: the password gone, every
// other keyword kept, and libpq reads the shown target as the same
// connection but for the password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <map>

#include "app/history/store/Credentials.h"

namespace {

using History::ShownTarget;

// What libpq reads in a connection string: keyword to value.
std::map<std::string, std::string> Options(const std::string& connection) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  PQfreemem(error);
  std::map<std::string, std::string> read;
  for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
       ++option) {
    if (option->val != nullptr) read[option->keyword] = option->val;
  }
  PQconninfoFree(options);
  return read;
}

TEST(Credentials, AShownTargetHasNoPasswordAndIsTheSameConnectionOtherwise) {
  struct Case {
    const char* Target;
    const char* Shown;
  };
  const Case cases[] = {
      {"postgresql://fleet:s3cret@db.example:5433/kolmira?sslmode=verify-full&"
       "sslrootcert=/etc/ca.pem",
       "postgresql://fleet@db.example:5433/"
       "kolmira?sslmode=verify-full&sslrootcert=%2Fetc%2Fca.pem"},
      {"postgres://fleet:s3cret@/kolmira?host=/run/pg", "postgresql://fleet@%2Frun%2Fpg/kolmira"},
      {"postgresql://fleet@db/kolmira?password=s3cret", "postgresql://fleet@db/kolmira"},
      {"postgresql://fleet:s3cret@h1:1,h2:2/kolmira",
       "postgresql://fleet@/kolmira?host=h1%2Ch2&port=1%2C2"},
      {"postgresql://f%40leet:s3%3Acret@db/kolmira", "postgresql://f%40leet@db/kolmira"},
      {"postgresql:host=db user=fleet password='s3 cret' dbname=kolmira sslmode=require",
       "postgresql:user='fleet' dbname='kolmira' host='db' sslmode='require'"},
      // Nothing to take out: shown as given.
      {"postgresql://fleet@db/kolmira?sslmode=require",
       "postgresql://fleet@db/kolmira?sslmode=require"},
      {"postgresql:", "postgresql:"},
      {"postgresql:service=fleet", "postgresql:service=fleet"},
      // libpq cannot read it, so where a password would be is not known.
      {"postgresql://fleet:s3%zzcret@db/kolmira", "postgresql://..."},
      {"postgresql:host=db password='s3cret", "postgresql:..."},
  };
  for (const Case& c : cases) {
    const std::string shown = ShownTarget(c.Target);
    EXPECT_EQ(shown, c.Shown) << c.Target;
    EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("s3"))) << c.Target;
    if (shown.find("...") != std::string::npos) continue;
    std::map<std::string, std::string> expected = Options(History::ConnectionString(c.Target));
    expected.erase("password");
    EXPECT_EQ(Options(History::ConnectionString(shown)), expected) << c.Target;
  }
}

TEST(Credentials, ServerTargetsAreTheirSchemesAndTheErrorOfOneLibpqCannotReadHidesItsText) {
  for (const char* server :
       {"postgresql:", "postgresql://h/d", "postgres://h/d", "postgresql:host=h"}) {
    EXPECT_TRUE(History::IsServerTarget(server)) << server;
  }
  for (const char* file : {"history.db", "./postgresql:x", "/tmp/postgres/h.db", "postgres:x"}) {
    EXPECT_FALSE(History::IsServerTarget(file)) << file;
  }
  EXPECT_EQ(History::TargetError("postgresql://h/d"), "");
  const std::string error = History::TargetError("postgresql://fleet:s3%zzcret@db/kolmira");
  EXPECT_EQ(error, "invalid percent-encoded token");
}

}  // namespace
