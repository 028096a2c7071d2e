// Records behind the system layer's opaque handles. A handle is a counter
// value that is never given out twice, so a stale handle can be told from a
// live one; zero stays free for "none" and "stock".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace sys::x11 {

// A caller broke a contract of the system layer (a handle that is not
// alive, a pen deleted while selected). Always checked: going on would
// corrupt server state or crash later far from the cause.
[[noreturn]] inline void CallerError(const char* what) {
  std::fprintf(stderr, "kolmira: system layer misuse: %s\n", what);
  std::abort();
}

inline void Expect(bool condition, const char* what) {
  if (!condition) CallerError(what);
}

template <typename Id, typename Record>
class HandleTable {
 public:
  Id Add(Record record) {
    const std::uint32_t id = ++last_;
    items_.emplace(id, std::move(record));
    return Id{id};
  }
  Record* Find(Id id) {
    auto it = items_.find(static_cast<std::uint32_t>(id));
    return it == items_.end() ? nullptr : &it->second;
  }
  // `what` names the kind of handle for the message when it is not alive.
  Record& Get(Id id, const char* what) {
    Record* record = Find(id);
    if (record == nullptr) CallerError(what);
    return *record;
  }
  void Remove(Id id) { items_.erase(static_cast<std::uint32_t>(id)); }
  [[nodiscard]] bool Empty() const { return items_.empty(); }

  // Visits (Id, Record&) in the order the handles were made.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (auto& [id, record] : items_) visit(Id{id}, record);
  }

 private:
  std::uint32_t last_ = 0;
  std::map<std::uint32_t, Record> items_;
};

}  // namespace sys::x11
