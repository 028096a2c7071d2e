// The migration to schema version 2, alike in both stores: every stored
// series' machine and setup keys made again from its document, as
// SummaryOf makes them for a new series (the machine key of version 1 held
// the setup and versions too). A batch of series at a time, so a store of
// 100,000 series holds one batch's documents in memory, never all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace History {

inline constexpr std::int64_t kRekeyBatch = 500;

struct TSeriesKeys {
  std::optional<std::string> Machine;
  std::optional<std::string> Setup;
};

// Neither key for a document that records no environment, or is not JSON.
TSeriesKeys KeysOfDocument(const std::string& document);

using TDocumentBatch = std::vector<std::pair<std::int64_t, std::string>>;

// `batch(after, count)`: the ids and documents of at most `count` series
// after id `after`, by id; `rekey(id, keys)` writes one series' keys.
template <typename TBatch, typename TRekey>
void RekeyAll(const TBatch& batch, const TRekey& rekey) {
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    const TDocumentBatch documents = batch(after, kRekeyBatch);
    for (const auto& [id, document] : documents) rekey(id, KeysOfDocument(document));
    if (documents.size() < static_cast<std::size_t>(kRekeyBatch)) return;
    after = documents.back().first;
  }
}

}  // namespace History
