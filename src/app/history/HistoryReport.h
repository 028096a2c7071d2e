// `history report --html FILE`: the history page made from the store.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/history/page/PageInput.h"
#include "app/history/store/Store.h"

namespace History {

// Every machine key of the store in the order its first series was
// measured, its series oldest first: the score with the summary's interval,
// each phase's median with the order-statistic 95 % interval of its runs,
// and where the fields outside the key (the kernel, the program's version)
// changed from one series to the next. `generated` is shown as given.
// Only the series that pass `filter` (the list's filters) are drawn.
TPageInput PageInputOf(TStore& store, const std::string& generated, const TFilter& filter = {});

// Writes the page of the series that pass `filter`; 0 when written, 1
// after one line on `err` naming the file and what is wrong. Throws
// EStoreError for a fault of the store. `fleet`: the labels side by side,
// drawn after the index when given.
int WriteReport(TStore& store, const std::string& path, std::ostream& err,
                const TFilter& filter = {}, std::optional<TFleetTable> fleet = std::nullopt);

}  // namespace History
