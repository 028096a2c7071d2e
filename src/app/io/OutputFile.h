// Writing a file the programs produce (a picture, a page) so that nothing
// but that file can change, and a reader never sees half of it:
//
// - a regular file, or a name that does not exist yet, is written to a new
//   temporary file of a random name in the same directory (created
//   exclusively, so a planted name or link is never followed), flushed to
//   the disk and renamed over the name: the old content stays until the
//   new one is complete;
// - a symbolic link to a regular file is written through: the rename
//   happens where the link points, and the link stays;
// - anything else that exists (a device, a FIFO, a terminal, /dev/stdout
//   and the other descriptor links of /proc) is opened and written as it
//   is, never replaced.
#pragma once

#include <string>
#include <string_view>

#include "app/io/FileError.h"

namespace App {

// Writes `content` as the file at `path`. Throws TFileError with the reason
// when it fails; no temporary file is left behind then, and a regular file
// at `path` keeps its old content.
void WriteOutputFile(const std::string& path, std::string_view content);

}  // namespace App
