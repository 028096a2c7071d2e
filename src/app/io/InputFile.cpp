/*
 * Opens, checks and reads one descriptor in a loop, turning each failed system call into a
 * TFileError, while a guard object closes the descriptor on every way out.
 */
#include "app/io/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace App {
namespace {

// Copying is deleted because two owners would close the same descriptor number twice.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : Fd(fd) {}
  ~TDescriptor() { ::close(Fd); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  const int Fd;
};

[[noreturn]] void FailWithErrno() { throw TFileError(std::strerror(errno)); }

[[noreturn]] void FailTooLarge(std::size_t limit) {
  throw TFileError("it is larger than " + SizeText(limit) + ", the most accepted");
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes) + " bytes";
}

std::string ReadBoundedFile(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) FailWithErrno();
  const TDescriptor file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) FailWithErrno();
  if (S_ISDIR(status.st_mode)) throw TFileError("it is a directory");
  std::string text;
  if (S_ISREG(status.st_mode)) {
    // A regular file's size can refuse it before any read, but the file may grow afterwards, so
    // the loop still counts.
    if (std::uintmax_t(status.st_size) > limit) FailTooLarge(limit);
    text.reserve(std::size_t(status.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailWithErrno();
    if (got == 0) return text;
    // The text never exceeds the limit, so the subtraction cannot wrap: with a limit of 10 and 8
    // bytes held, 3 more are refused because 3 > 2.
    if (std::size_t(got) > limit - text.size()) FailTooLarge(limit);
    text.append(buffer, std::size_t(got));
  }
}

}  // namespace App
