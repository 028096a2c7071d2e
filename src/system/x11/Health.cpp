// What went wrong on the backend's connection since it opened, for a
// measuring harness. Reads counters only: no request, so a harness may read
// it next to a timed interval.
#include "system/x11/Backend.h"

namespace sys::x11 {

Health Backend::GetHealth() {
  Health health;
  health.ProtocolErrors = display_.ProtocolErrors();
  return health;
}

}  // namespace sys::x11
