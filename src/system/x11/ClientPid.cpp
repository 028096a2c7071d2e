/*
 * Checks the extension and its version before asking about the window's client, and gives 0 at
 * whichever step fails.
 */
#include "system/x11/ClientPid.h"

#include <X11/extensions/XRes.h>

#include <utility>

namespace sys::x11 {

long ClientPid(Display* display, ::Window window) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  // Pairs compare the major number first: 1.1 is turned away, 2.0 passes.
  if (!XResQueryExtension(display, &event, &error) ||
      XResQueryVersion(display, &major, &minor) == 0 || std::pair(major, minor) < std::pair(1, 2)) {
    return 0;
  }
  XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) return 0;
  long pid = 0;
  // With no entry of the PID type, pid stays 0.
  for (long i = 0; i < count; ++i) {
    if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID) pid = XResGetClientPid(&values[i]);
  }
  XResClientIdsDestroy(count, values);
  return pid;
}

}  // namespace sys::x11
