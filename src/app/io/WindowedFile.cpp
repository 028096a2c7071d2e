/*
 * Serves a file through one fixed buffer and reports its end once a window of bytes is used up.
 * underflow refills through Fill, never buffering past End_, and Release moves End_ to a full
 * window beyond the read position. A caller that releases in time can so read a file longer than
 * the window.
 */
#include "app/io/WindowedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace App {

namespace {

// Large enough that the reads cost nothing beside the parse.
constexpr std::size_t kBufferBytes = std::size_t(1) << 20;

}  // namespace

TWindowedFile::TWindowedFile(const std::string& path, std::size_t window)
    : Fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)), Window_(window), End_(window) {
  if (Fd_ < 0) throw TFileError(std::strerror(errno));
  struct stat status {};
  if (::fstat(Fd_, &status) != 0 || S_ISDIR(status.st_mode)) {
    // The reason is copied before close can change errno; a throwing constructor gets no
    // destructor call, so the descriptor is closed here.
    const std::string why = S_ISDIR(status.st_mode) ? "it is a directory" : std::strerror(errno);
    ::close(Fd_);
    throw TFileError(why);
  }
  Buffer_.resize(kBufferBytes);
  setg(Buffer_.data(), Buffer_.data(), Buffer_.data());
}

TWindowedFile::~TWindowedFile() { ::close(Fd_); }

std::uint64_t TWindowedFile::Offset() const {
  return BufferStart_ + std::uint64_t(gptr() - eback());
}

void TWindowedFile::Release() { End_ = Offset() + Window_; }

std::size_t TWindowedFile::Fill(std::size_t most) {
  for (;;) {
    const ssize_t got = ::read(Fd_, Buffer_.data(), most);
    if (got >= 0) return std::size_t(got);
    if (errno != EINTR) {
      ReadError_ = std::strerror(errno);
      return 0;
    }
  }
}

TWindowedFile::int_type TWindowedFile::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Both ends are final: the probe below consumes a byte it does not keep, so reading on after a
  // later Release would skip it.
  if (PassedWindow_ || !ReadError_.empty()) return traits_type::eof();
  // Counts the used-up buffer before emptying it, so Offset stays right at the end too.
  BufferStart_ += std::uint64_t(egptr() - eback());
  setg(Buffer_.data(), Buffer_.data(), Buffer_.data());
  if (BufferStart_ >= End_) {
    // At the window's end: one byte more tells a file that ends here from
    // one that goes on.
    PassedWindow_ = Fill(1) != 0;
    return traits_type::eof();
  }
  const std::size_t got =
      Fill(std::size_t(std::min<std::uint64_t>(Buffer_.size(), End_ - BufferStart_)));
  if (got == 0) return traits_type::eof();
  setg(Buffer_.data(), Buffer_.data(), Buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

}  // namespace App
