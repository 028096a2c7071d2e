// The private PostgreSQL server of the tests (private-postgres.sh): the
// one the ctest fixture started (KOLMIRA_PG_DIR names its directory), or,
// when the program runs alone, one it starts itself for its tests and
// stops after. Each test takes a database of its own, dropped after it, so
// tests run at once do not meet.
#pragma once

#include <string>

namespace PgTest {

struct TServer {
  std::string Dir;       // the socket's directory
  std::string Password;  // the superuser "kolmira"'s
};

// Fails the test (and returns none) when no server can be had.
const TServer& Server();

// Starts a server of this process's own in `dir` (private-postgres.sh
// start), tied to this process: the script's watcher stops it once this
// process exits, however it exits, so a test killed by a timeout leaves no
// server running. The caller still stops it when done. False when it did
// not start.
bool StartTiedServer(const std::string& dir);

// `text` percent-encoded for a part of a URI.
std::string UriPart(const std::string& text);

class TDatabase {
 public:
  TDatabase();
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  [[nodiscard]] const std::string& Name() const { return Name_; }
  // postgresql://USER:PASSWORD@/NAME?host=DIR: the superuser's unless a
  // role is given.
  [[nodiscard]] std::string Target(const std::string& user = "kolmira",
                                   const std::string& password = "") const;
  // Runs constant SQL of the test as the superuser in this database; fails
  // the test when it fails. Returns the first column of the first row.
  std::string Sql(const std::string& sql) const;

 private:
  std::string Name_;
};

}  // namespace PgTest
