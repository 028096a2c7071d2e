// How `history --by-machine` and `history --label A --label B` print the
// fleet: a table for people, one JSON object for scripts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/history/Fleet.h"

namespace History {

void PrintMachinesText(std::ostream& out, const std::string& store,
                       const std::vector<TMachineRow>& rows);
void PrintMachinesJson(std::ostream& out, const std::string& store,
                       const std::vector<TMachineRow>& rows);

void PrintFleetText(std::ostream& out, const std::string& store, const TFleetTable& table);
void PrintFleetJson(std::ostream& out, const std::string& store, const TFleetTable& table);

}  // namespace History
