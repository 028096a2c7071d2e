// System pens and brushes shared by value.
//
// Every TPen or TBrush holds one entry of this table, the one for its
// current value. Objects with equal values hold the same entry, so they use
// one system object; it is made the first time someone needs the handle and
// deleted as soon as the last holder lets go. Nothing here allocates while
// values stay unchanged, which keeps attribute sets that change nothing
// cheap.
#pragma once

#include <cassert>
#include <functional>
#include <map>

namespace kcl {

template <class Value, class Handle>
class TSharedObjects {
 public:
  struct Entry {
    Handle SystemHandle{};
    int Holders = 0;
    const Value* Key = nullptr;
  };

  TSharedObjects(std::function<Handle(const Value&)> create, std::function<void(Handle)> destroy)
      : Create_(std::move(create)), Destroy_(std::move(destroy)) {}
  TSharedObjects(const TSharedObjects&) = delete;
  TSharedObjects& operator=(const TSharedObjects&) = delete;
  ~TSharedObjects() { assert(Entries_.empty() && "a pen or brush outlived its table"); }

  Entry* Acquire(const Value& value) {
    auto [it, inserted] = Entries_.try_emplace(value);
    if (inserted) it->second.Key = &it->first;
    ++it->second.Holders;
    return &it->second;
  }

  void Release(Entry* entry) {
    if (--entry->Holders > 0) return;
    if (entry->SystemHandle != Handle{}) Destroy_(entry->SystemHandle);
    Entries_.erase(*entry->Key);
  }

  Handle HandleOf(Entry* entry) {
    if (entry->SystemHandle == Handle{}) entry->SystemHandle = Create_(*entry->Key);
    return entry->SystemHandle;
  }

 private:
  std::function<Handle(const Value&)> Create_;
  std::function<void(Handle)> Destroy_;
  std::map<Value, Entry> Entries_;
};

}  // namespace kcl
