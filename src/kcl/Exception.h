// The error type of the class library and of programs built on it. Its
// message is what the error report shows (with a full stop appended).
#pragma once

#include <stdexcept>

namespace kcl {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kcl
