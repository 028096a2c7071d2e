// A file read as a stream by a reader that holds only part of it at a
// time (an export of the history, read series by series): the bound is on
// what the reader holds, not on the file. The reader says where what it
// holds begins (Release); the stream ends `window` bytes after that, before
// the memory is taken, as ReadBoundedFile refuses a file too large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

#include "app/io/FileError.h"

namespace App {

class TWindowedFile : public std::streambuf {
 public:
  // Throws TFileError when the file cannot be opened or is a directory.
  TWindowedFile(const std::string& path, std::size_t window);
  ~TWindowedFile() override;
  TWindowedFile(const TWindowedFile&) = delete;
  TWindowedFile& operator=(const TWindowedFile&) = delete;

  // How many bytes the reader has taken.
  [[nodiscard]] std::uint64_t Offset() const;
  // The reader holds nothing of what it has taken: the window starts again
  // at Offset().
  void Release();
  // Why the stream ended before the file's end: the window was passed, or
  // a read failed (its error's words).
  [[nodiscard]] bool PassedWindow() const { return PassedWindow_; }
  [[nodiscard]] const std::string& ReadError() const { return ReadError_; }

 protected:
  int_type underflow() override;

 private:
  // Reads at most `most` bytes into the buffer; the count, 0 at the end.
  std::size_t Fill(std::size_t most);

  int Fd_;
  std::size_t Window_;
  std::uint64_t BufferStart_ = 0;  // the file offset of the buffer's first byte
  std::uint64_t End_;              // where the window ends
  bool PassedWindow_ = false;
  std::string ReadError_;
  std::vector<char> Buffer_;
};

}  // namespace App
