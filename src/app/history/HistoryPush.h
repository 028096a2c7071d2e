// `kolmira-bench history push`: sends the series of one store (the local
// one, where the runner always writes first) that another (a fleet's
// server) does not hold yet, so a series measured while the server could
// not be reached is sent later and nothing is sent twice.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/history/store/Store.h"

namespace History {

struct TPushedSeries {
  TStoredSeries Local;  // as the store it came from holds it
  std::int64_t ServerId = 0;
  // false: the other store held it by the time it arrived (another process
  // sent it meanwhile, or it holds the same result under another UUID)
  bool Added = false;
};

// A fault that stopped a push: the store's name and what is wrong with it.
struct TPushFault {
  std::string Store;
  std::string What;
};

struct TPushOutcome {
  std::size_t Series = 0;   // in the store sent from (or asked for)
  std::size_t Present = 0;  // held by the other store before the push
  std::vector<TPushedSeries> Sent;
  std::size_t Waiting = 0;  // not sent because the push stopped
  std::optional<TPushFault> Fault;
};

// Sends each series of `from` whose UUID `to` does not hold, oldest first,
// each in one transaction of `to`, with its UUID, label, command line,
// times and every field of its result. `only`: the UUIDs to send, when not
// every series; else `filter`: only the series of `from` that pass it
// (the list's filters). A store fault stops the push where it is: what was
// sent stays sent, and the outcome names the fault.
TPushOutcome Push(TStore& from, TStore& to,
                  const std::optional<std::vector<std::string>>& only = std::nullopt,
                  const TFilter& filter = {});

// The outcome for people: a line of counts, then a line per series sent.
void PrintPushText(std::ostream& out, const TStore& from, const TStore& to,
                   const TPushOutcome& outcome);
// The outcome as one JSON object.
void PrintPushJson(std::ostream& out, const TStore& from, const TStore& to,
                   const TPushOutcome& outcome);

struct TPushCommand {
  std::string From;  // the local store's target
  std::string To;
  bool Json = false;
  TFilter Filter;  // the series sent, when not every one
};

// The command: 0 when every series is there, 1 after one line on `err`
// when a store cannot be opened or the push stopped (the series not sent
// wait in the local store, and the line says so).
int PushStores(const TPushCommand& command, std::ostream& out, std::ostream& err);

}  // namespace History
