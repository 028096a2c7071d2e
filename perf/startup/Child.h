// The program being measured, as a child process: started with a
// microsecond timestamp, ended with its resource usage.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace Startup {

struct Usage {
  long PeakRssKiB = 0;  // ru_maxrss
  double CpuMs = 0;     // user + system time
  int Status = -1;      // exit status, 128 + signal number if killed
};

class Child {
 public:
  // Starts `program` with DISPLAY=`display`, its output discarded. StartUs
  // is read just before the fork.
  Child(const std::string& program, const std::string& display);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  [[nodiscard]] std::int64_t StartUs() const { return startUs_; }
  [[nodiscard]] bool Running();
  // Sends SIGTERM (SIGKILL after 5 s) and reaps the child.
  Usage Stop();

 private:
  pid_t pid_ = -1;
  std::int64_t startUs_ = 0;
  bool reaped_ = false;
  Usage usage_;
};

std::int64_t NowUs();

}  // namespace Startup
