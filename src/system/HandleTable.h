// The rule behind the system layer's opaque handles, kept by every backend:
// a handle is a count from 1 up that is never given out twice, so a stale
// handle can be told from a live one and from one never made; zero stays
// free for "none" and "stock". Each live handle keeps a record of the
// backend's choosing. How a backend answers a handle that is not live (the
// X11 backend aborts, the recording fake records a violation) is its own.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace sys {

template <typename Id, typename Record>
class HandleTable {
 public:
  // (Not "None": Xlib defines it as a macro, and the X11 backend includes this.)
  enum class State : std::uint8_t { Live, Zero, Gone, NeverMade };

  Id Add(Record record = Record{}) {
    const std::uint32_t id = ++Last_;
    Records_.emplace(id, std::move(record));
    return Id{id};
  }
  void Remove(Id id) { Records_.erase(Raw(id)); }

  // nullptr unless `id` is live.
  Record* Find(Id id) {
    const auto found = Records_.find(Raw(id));
    return found == Records_.end() ? nullptr : &found->second;
  }
  const Record* Find(Id id) const { return const_cast<HandleTable*>(this)->Find(id); }
  [[nodiscard]] bool IsLive(Id id) const { return Records_.count(Raw(id)) != 0; }
  [[nodiscard]] bool Empty() const { return Records_.empty(); }
  // Zero is none (or stock); a dead handle was made here and let go.
  [[nodiscard]] State StateOf(Id id) const {
    if (IsLive(id)) return State::Live;
    if (Raw(id) == 0) return State::Zero;
    return Raw(id) <= Last_ ? State::Gone : State::NeverMade;
  }

  // Visits (Id, Record&) of the live handles in the order they were made.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (auto& [id, record] : Records_) visit(Id{id}, record);
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& [id, record] : Records_) visit(Id{id}, record);
  }

 private:
  static std::uint32_t Raw(Id id) { return static_cast<std::uint32_t>(id); }

  std::uint32_t Last_ = 0;
  std::map<std::uint32_t, Record> Records_;
};

}  // namespace sys
