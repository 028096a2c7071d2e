// Reading a file whole, with a bound on how much: a file too large, a
// device that never ends (/dev/zero) or a pipe that keeps writing is
// refused once the bound is passed, before it can take the memory.
#pragma once

#include <cstddef>
#include <string>

#include "app/io/FileError.h"

namespace App {

// The bytes of the file at `path`, at most `limit` of them. Throws
// TFileError when it cannot be opened or read, is a directory, or holds
// more than `limit` bytes. A pipe or a device is read as it comes, until
// its end.
std::string ReadBoundedFile(const std::string& path, std::size_t limit);

// A bound as the messages give it: "256 MiB", or "1000 bytes" for one that
// is no whole number of MiB.
std::string SizeText(std::size_t bytes);

}  // namespace App
