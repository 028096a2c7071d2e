// An Xvfb of the benchmark's own, on a display number the server picks,
// ended with the process.
#pragma once

#include <sys/types.h>

#include <string>

namespace Perf {

class PrivateXvfb {
 public:
  // Starts the server and waits (at most 10 s) until it accepts clients;
  // Display() stays empty if it could not be started.
  PrivateXvfb();
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  // ":<n>", or empty.
  [[nodiscard]] const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace Perf
