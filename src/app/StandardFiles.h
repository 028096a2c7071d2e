// Standard input, output and error, made sure of before anything else
// opens a descriptor.
#pragma once

namespace App {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the next descriptor opened (the X connection's socket) cannot take one of
// them: a report or an error line written to a closed stdout would go into
// the X stream. Input reads end of file; output opened so fails every write
// (EBADF), so a report nobody can see still ends with the program's write
// error rather than vanishing. Call first in main.
void OpenStandardDescriptors();

}  // namespace App
