#include "app/io/Delivered.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace App {

bool Delivered(std::ostream& out, std::ostream& err, std::string_view program,
               std::string_view what) {
  // A stream that failed earlier keeps the errno of that write: keep it.
  if (out) errno = 0;
  bool reached = out && out.flush();
  // std::cout hands its text to stdout's buffer; a full disk shows only
  // when that buffer is written.
  if (reached && &out == &std::cout) reached = std::fflush(stdout) == 0;
  if (reached) return true;
  const int error = errno;
  err << program << ": cannot write " << what << " to standard output"
      << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  err.flush();
  return false;
}

}  // namespace App
