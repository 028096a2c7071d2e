// Passwords on the command line: each form libpq takes one in (the user
// info, a query parameter, percent-encoded, a conninfo string's pair,
// under either scheme, as an
// option's own argument or after "--option=") is found and removed, with
// the rest of the URI as it was, and the process's argument strings are
// rewritten in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Secrets.h"

namespace {

using ::testing::ElementsAreArray;

struct TCase {
  const char* Argument;
  const char* Shown;
  std::vector<std::string> Passwords;
};

const TCase kCases[] = {
    {"postgresql://fleet:s3cret@db.example/kolmira",
     "postgresql://fleet@db.example/kolmira",
     {"s3cret"}},
    {"postgres://fleet:s3cret@db/k", "postgres://fleet@db/k", {"s3cret"}},
    {"--history=postgresql://u:pw@h/db", "--history=postgresql://u@h/db", {"pw"}},
    {"postgresql://u:p%40ss%3Aw@h:5433/db", "postgresql://u@h:5433/db", {"p%40ss%3Aw"}},
    // Only the first ':' of the user info ends the user's name.
    {"postgresql://u:a:b@h", "postgresql://u@h", {"a:b"}},
    // The user info ends at the first '@' before a '/', as libpq reads it.
    {"postgresql://u:p?x@h/db", "postgresql://u@h/db", {"p?x"}},
    {"postgresql://h/db?password=pw", "postgresql://h/db", {"pw"}},
    {"postgresql://h/db?sslmode=require&password=pw&sslrootcert=/ca.pem",
     "postgresql://h/db?sslmode=require&sslrootcert=/ca.pem",
     {"pw"}},
    {"postgresql://h/db?password=pw&sslmode=verify-full",
     "postgresql://h/db?sslmode=verify-full",
     {"pw"}},
    {"postgresql://h?pass%77ord=pw", "postgresql://h", {"pw"}},
    {"postgresql://u:one@h/db?password=two&password=three",
     "postgresql://u@h/db",
     {"one", "two", "three"}},
    {"postgresql:///db?host=/tmp/pg&user=u&password=pw",
     "postgresql:///db?host=/tmp/pg&user=u",
     {"pw"}},
    // A conninfo string after "postgresql:", as libpq reads one.
    {"postgresql:host=/tmp/pg password=pw dbname=k",
     "postgresql:host=/tmp/pg dbname=k",
     {"pw", "pw"}},
    {"--to=postgresql:password = 'a b\\'c'  user=u",
     "--to=postgresql:user=u",
     {"'a b\\'c'", "a b'c"}},
    {"postgresql:user=u password=", "postgresql:user=u", {"", ""}},
    {"postgresql:host=h  dbname=k", "postgresql:host=h  dbname=k", {}},
    // No password: left exactly as it was.
    {"postgresql://u@h/db?sslmode=require", "postgresql://u@h/db?sslmode=require", {}},
    {"postgresql://h:5432/db", "postgresql://h:5432/db", {}},
    {"postgresql:", "postgresql:", {}},
    {"postgresql://h/db?passwordx=1&", "postgresql://h/db?passwordx=1&", {}},
    // Not a URI of a server: a path, a label that merely mentions one.
    {"/tmp/u:pw@h.db", "/tmp/u:pw@h.db", {}},
    {"see postgresql://u:pw@h", "see postgresql://u:pw@h", {}},
    {"POSTGRESQL://u:pw@h", "POSTGRESQL://u:pw@h", {}},
};

TEST(Secrets, EachPasswordOfAServerUriIsFoundAndRemovedWithTheRestKept) {
  for (const TCase& each : kCases) {
    SCOPED_TRACE(each.Argument);
    EXPECT_EQ(History::WithoutPasswords(each.Argument), each.Shown);
    EXPECT_THAT(History::Passwords(each.Argument), ElementsAreArray(each.Passwords));
  }
}

TEST(Secrets, PercentDecodingTakesTwoHexDigitsOrLeavesTheText) {
  EXPECT_EQ(History::PercentDecoded("p%40ss%3a%2F"), "p@ss:/");
  EXPECT_EQ(History::PercentDecoded("100%"), "100%");
  EXPECT_EQ(History::PercentDecoded("%4"), "%4");
  EXPECT_EQ(History::PercentDecoded("%zz%41"), "%zzA");
}

// The kernel lays the arguments out one after another; the test does too.
struct TArgumentBlock {
  explicit TArgumentBlock(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
      Offsets.push_back(Bytes.size());
      Bytes.insert(Bytes.end(), argument.begin(), argument.end());
      Bytes.push_back('\0');
    }
    for (std::size_t offset : Offsets) Argv.push_back(Bytes.data() + offset);
    Argv.push_back(nullptr);
  }
  std::vector<char> Bytes;
  std::vector<std::size_t> Offsets;
  std::vector<char*> Argv;
};

TEST(Secrets, HidingRewritesTheArgumentsInPlaceAndGivesThemBackWhole) {
  const std::vector<std::string> given = {"kolmira-bench", "--history",
                                          "postgresql://fleet:hunter2@db/k?password=other",
                                          "--label", "mesa hunter2"};
  TArgumentBlock block(given);
  const std::size_t size = block.Bytes.size();
  const auto returned =
      History::HideArgumentPasswords(static_cast<int>(given.size()), block.Argv.data());
  EXPECT_EQ(returned, given);
  // The same bytes, the arguments without the passwords one after another,
  // NULs after them where the passwords were.
  ASSERT_EQ(block.Bytes.size(), size);
  std::string expected;
  for (const char* shown :
       {"kolmira-bench", "--history", "postgresql://fleet@db/k", "--label", "mesa hunter2"}) {
    expected += shown;
    expected += '\0';
  }
  expected.resize(size, '\0');
  EXPECT_EQ(std::string(block.Bytes.begin(), block.Bytes.end()), expected);
  EXPECT_STREQ(block.Argv[2], "postgresql://fleet@db/k");
  EXPECT_STREQ(block.Argv[4], "mesa hunter2");
  EXPECT_EQ(block.Argv[5], nullptr);
  // The label's text is the user's: what the rewriting touched is the URI,
  // while a message quoting the password anywhere loses it.
  EXPECT_EQ(History::Redacted("auth failed for hunter2 (other)"), "auth failed for *** (***)");
}

TEST(Secrets, ArgumentsNotSideBySideAreEachRewrittenWhereTheyAre) {
  std::string program = "kolmira-bench";
  std::string uri = "postgresql://u:pw@h/db";
  std::vector<char> own(uri.begin(), uri.end());
  own.push_back('\0');
  std::vector<char*> argv = {program.data(), own.data(), nullptr};
  History::HideArgumentPasswords(2, argv.data());
  EXPECT_EQ(argv[1], own.data());
  EXPECT_EQ(std::string(own.begin(), own.end()), std::string("postgresql://u@h/db\0\0\0\0", 23));
}

TEST(Secrets, AnArgumentListWithoutPasswordsIsLeftAlone) {
  TArgumentBlock block({"kolmira-bench", "--history", "postgresql://u@h/db", "--runs", "3"});
  const std::vector<char> before = block.Bytes;
  const std::vector<char*> pointers = block.Argv;
  History::HideArgumentPasswords(5, block.Argv.data());
  EXPECT_EQ(block.Bytes, before);
  EXPECT_EQ(block.Argv, pointers);
}

TEST(Secrets, RedactionReplacesEachRememberedSecretAndItsDecodedForm) {
  History::RememberSecret("p%40ssword");
  History::RememberSecret("");
  EXPECT_EQ(History::Redacted("p%40ssword and p@ssword"), "*** and ***");
  EXPECT_EQ(History::Redacted("nothing secret"), "nothing secret");
}

}  // namespace
