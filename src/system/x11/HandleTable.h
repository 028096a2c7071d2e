// The X11 backend's handle tables: the shared rule (system/HandleTable.h),
// with a handle that is not alive taken as the caller's error.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "system/HandleTable.h"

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
class HandleTable : public sys::HandleTable<Id, Record> {
 public:
  // `what` names the kind of handle for the message when it is not alive.
  Record& Get(Id id, const char* what) {
    Record* record = this->Find(id);
    if (record == nullptr) CallerError(what);
    return *record;
  }
};

}  // namespace sys::x11
