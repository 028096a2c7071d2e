// A System that hands every call to another one. A backend that watches
// or adjusts a few calls derives from it and overrides just those.
#pragma once

#include "system/System.h"

namespace sys {

class ForwardingSystem : public System {
 public:
  explicit ForwardingSystem(System& inner) : Inner_(inner) {}

  // `Returns Name(parameters) override { return Inner_.Name(arguments); }`
  // for every call of system/SystemCalls.def.
#define SYS_CALL(Returns, Name, Params, Args, Fields) \
  Returns Name Params override { return Inner_.Name Args; }
#include "system/SystemCalls.def"

 protected:
  System& Inner() { return Inner_; }

 private:
  System& Inner_;
};

}  // namespace sys
