// kolmira-push-figures: what `kolmira-bench history push` costs on a
// private PostgreSQL server on the local socket, timed from outside as a
// nightly script would see it:
//   - a push of one new series of 100 runs from a local store that holds
//     the series pushed before it (the server holds those too);
//   - sixteen pushers at once, each with series of its own and the same
//     shared ones, and whether every series ends up on the server once.
// The server is one of its own (tests/pg/private-postgres.sh), stopped
// and removed after.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/SeriesJson.h"
#include "common/Command.h"
#include "synthetic/SyntheticEnvironment.h"
#include "synthetic/SyntheticSeries.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string TimeOf(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-%02dT%02d:%02d:%02dZ", 1 + n / 86400 % 28,
                n / 3600 % 24, n / 60 % 60, n % 60);
  return text;
}

// A series of `runs` runs whose runs started at TimeOf(n).
json Result(int runs, int n) {
  Model::TSeries series = Perf::SyntheticSeries();
  for (int i = 0; i < runs; ++i) {
    series.Runs.push_back(Perf::SyntheticRun(40000 + (i * 7919 + n) % 800));
  }
  series.Environment = Perf::SyntheticEnvironment("CPU", 8, TimeOf(n));
  return Perf::SyntheticJson(series);
}

std::string Add(const std::string& store, int runs, int n) {
  History::TSqliteStore local(store, History::TAccess::Append);
  return local.Append({.Result = Result(runs, n), .Label = "push figures", .CommandLine = {}}).Uuid;
}

int Run(const std::vector<std::string>& args) { return Perf::RunCommand(args).Status; }

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Print(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-58s median %7.1f ms  (%.1f .. %.1f, %zu times)\n", what, ms[ms.size() / 2],
              ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::string bench = KOLMIRA_BENCH_EXE;
  std::string script = KOLMIRA_PRIVATE_POSTGRES;
  int repeat = 30;
  int pushers = 16;
  int own = 10;
  int shared = 5;
  int runs = 100;
  CLI::App cli("Times history push on a private PostgreSQL server.", "kolmira-push-figures");
  cli.add_option("--bench", bench, "kolmira-bench");
  cli.add_option("--repeat", repeat, "pushes of one series timed")->check(CLI::Range(1, 10000));
  cli.add_option("--pushers", pushers, "processes pushing at once")->check(CLI::Range(1, 150));
  cli.add_option("--own", own, "series of each pusher's own")->check(CLI::Range(0, 10000));
  cli.add_option("--shared", shared, "series every pusher has")->check(CLI::Range(0, 10000));
  cli.add_option("--runs", runs, "runs a series")->check(CLI::Range(1, 100000));
  CLI11_PARSE(cli, argc, argv);

  std::string pattern = "/tmp/kolmira-push-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  // The server runs as another user (not root), who must reach its own
  // directory inside this one.
  std::filesystem::permissions(dir, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  const std::string server = dir + "/pg";
  if (std::system((script + " start " + server + " >/dev/null").c_str()) != 0) return 1;
  // The password in a password file, as the README advises a fleet to
  // keep it: libpq (of kolmira-bench and psql) reads PGPASSFILE.
  const std::string passfile = dir + "/pgpass";
  std::ofstream(passfile) << "*:*:*:kolmira:" << Read(server + "/password") << '\n';
  std::filesystem::permissions(
      passfile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  setenv("PGPASSFILE", passfile.c_str(), 1);
  const std::string target = "postgresql://kolmira@/postgres?host=" + server;
  int status = Run({bench, "history", "migrate", "--history", target});
  int n = 0;

  // One new series at a time, after those pushed before.
  const std::string local = dir + "/local.db";
  std::vector<double> one;
  for (int i = 0; i < repeat && status == 0; ++i) {
    Add(local, runs, n++);
    const auto start = Clock::now();
    status = Run({bench, "history", "push", "--to", target, "--history", local});
    one.push_back(MsSince(start));
  }
  if (!one.empty())
    Print(("a push of one series of " + std::to_string(runs) + " runs").c_str(), one);

  // The pushers at once: copies of one store of shared series, and their own.
  const std::string common = dir + "/shared.db";
  std::set<std::string> uuids;
  for (int i = 0; i < shared; ++i) uuids.insert(Add(common, runs, n++));
  std::vector<std::string> stores;
  for (int p = 0; p < pushers; ++p) {
    stores.push_back(dir + "/pusher" + std::to_string(p) + ".db");
    if (shared > 0) std::filesystem::copy_file(common, stores.back());
    for (int i = 0; i < own; ++i) uuids.insert(Add(stores.back(), runs, n++));
  }
  const auto start = Clock::now();
  std::vector<pid_t> children;
  for (const std::string& store : stores) {
    children.push_back(
        Perf::StartCommand({bench, "history", "push", "--to", target, "--history", store}));
  }
  int failed = 0;
  for (const pid_t child : children) failed += Perf::FinishCommand(child) != 0 ? 1 : 0;
  const double all = MsSince(start);
  std::printf(
      "%d pushers at once, %d series of %d runs each (%d shared): %.1f ms for all, "
      "%d failed\n",
      pushers, own + shared, runs, shared, all, failed);
  const std::string count = dir + "/count";
  const std::string query = "psql -tAX '" + target +
                            "' -c 'SELECT count(*), count(DISTINCT uuid) FROM series' > " + count;
  if (std::system(query.c_str()) == 0) {
    std::printf("on the server: %s series (count, distinct UUIDs); expected %zu\n",
                Read(count).c_str(), uuids.size() + one.size());
  }
  std::system((script + " stop " + server).c_str());
  std::filesystem::remove_all(dir);
  return status == 0 && failed == 0 ? 0 : 1;
}
