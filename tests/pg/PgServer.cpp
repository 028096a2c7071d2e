/*
 * Gives tests a PostgreSQL server and throwaway databases on it, using a shell command to start
 * and stop the server and libpq to run SQL. The first call of Server settles, once per process,
 * which directory and password are used, and Connect and TDatabase::Target build on that answer.
 * Each statement goes through Run, which opens a connection of its own, so no session state
 * carries over between calls. A failed connection or statement is recorded as a gtest failure, not
 * thrown, and the caller goes on with an empty value.
 */
#include "PgServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace PgTest {

namespace {

struct TFinish {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
using TConnection = std::unique_ptr<PGconn, TFinish>;

std::string ReadPassword(const std::string& dir) {
  std::ifstream in(dir + "/password");
  std::string password;
  std::getline(in, password);
  return password;
}

// A server of this process's own, for a run outside ctest.
class TOwnServer : public ::testing::Environment {
 public:
  // Dir is empty unless StartOwnServer succeeded, so a server named by KOLMIRA_PG_DIR is left
  // running.
  void TearDown() override {
    if (!Dir.empty()) {
      const std::string command = std::string(KOLMIRA_PRIVATE_POSTGRES) + " stop " + Dir;
      if (std::system(command.c_str()) != 0) ADD_FAILURE() << command << " failed";
    }
  }
  std::string Dir;
};

// Registered during static initialisation, because gtest must know its environments before
// RUN_ALL_TESTS begins; the server itself starts only on first use. gtest owns the object and
// deletes it.
TOwnServer* g_ownServer = [] {
  auto* environment = new TOwnServer;
  ::testing::AddGlobalTestEnvironment(environment);
  return environment;
}();

std::string StartOwnServer() {
  const std::string dir = "/tmp/kolmira-pg-own-" + std::to_string(getpid());
  if (!StartTiedServer(dir)) return {};
  g_ownServer->Dir = dir;
  return dir;
}

TConnection Connect(const std::string& database) {
  const TServer& server = Server();
  const std::string conninfo =
      "host=" + server.Dir + " user=kolmira password=" + server.Password + " dbname=" + database;
  TConnection connection(PQconnectdb(conninfo.c_str()));
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to the test server: " << PQerrorMessage(connection.get());
  }
  return connection;
}

// Returns an empty string when the statement fails, gives no rows or gives a NULL, so only the
// test's report tells these apart.
std::string Run(const std::string& database, const std::string& sql) {
  const TConnection connection = Connect(database);
  PGresult* result = PQexec(connection.get(), sql.c_str());
  std::string value;
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(connection.get());
  } else if (PQntuples(result) > 0 && PQnfields(result) > 0) {
    // Copied now, because PQgetvalue points into the result that PQclear frees.
    value = PQgetvalue(result, 0, 0);
  }
  PQclear(result);
  return value;
}

}  // namespace

bool StartTiedServer(const std::string& dir) {
  const std::string lock = dir + ".lock";
  // Held, on purpose, until the process exits: its release is what the
  // watcher waits for. Close-on-exec, so that no child (the script, the
  // server) holds it on our behalf. Taken once per path: a second open
  // file's flock would wait for this process's own first one.
  static std::set<std::string> held;
  if (!held.contains(lock)) {
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) {
      ADD_FAILURE() << "cannot lock " << lock << ": " << std::strerror(errno);
      if (fd >= 0) close(fd);
      return false;
    }
    held.insert(lock);
  }
  const std::string command =
      std::string(KOLMIRA_PRIVATE_POSTGRES) + " start " + dir + " " + lock + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

const TServer& Server() {
  static const TServer server = [] {
    TServer found;
    const char* dir = std::getenv("KOLMIRA_PG_DIR");
    found.Dir = dir != nullptr && dir[0] != '\0' ? dir : StartOwnServer();
    if (!found.Dir.empty()) found.Password = ReadPassword(found.Dir);
    return found;
  }();
  // Checked outside the initialiser, so that each call without a server fails its test, not just
  // the first.
  if (server.Password.empty()) {
    ADD_FAILURE() << "no private PostgreSQL server (KOLMIRA_PG_DIR=" << server.Dir << ")";
  }
  return server;
}

std::string UriPart(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // isalnum is undefined for a negative char, and the shift below needs 0 to 255: '/' is 0x2F
    // and becomes %2F.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += {'%', kHex[byte >> 4], kHex[byte & 0xf]};
    }
  }
  return encoded;
}

TDatabase::TDatabase() {
  static std::atomic<int> count{0};
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "t";
  for (const char c : std::string(test != nullptr ? test->name() : "test").substr(0, 30)) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0) name += static_cast<char>(std::tolower(byte));
  }
  // Lower-case letters, digits and underscores need no quoting in SQL. The pid separates processes
  // and the counter separates databases within one. Cutting the test's name to 30 characters keeps
  // the whole under PostgreSQL's 63-byte limit for names.
  Name_ = name + "_" + std::to_string(getpid()) + "_" + std::to_string(count++);
  Run("postgres", "CREATE DATABASE " + Name_);
}

// FORCE ends sessions still open on the database, which would otherwise make the drop fail.
TDatabase::~TDatabase() { Run("postgres", "DROP DATABASE IF EXISTS " + Name_ + " WITH (FORCE)"); }

std::string TDatabase::Target(const std::string& user, const std::string& password) const {
  const TServer& server = Server();
  return "postgresql://" + UriPart(user) + ":" +
         UriPart(password.empty() ? server.Password : password) + "@/" + Name_ +
         "?host=" + UriPart(server.Dir);
}

std::string TDatabase::Sql(const std::string& sql) const { return Run(Name_, sql); }

}  // namespace PgTest
