#include "app/StandardFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace App {

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only for 1 and 2 as well: a write there fails with EBADF, which
    // the runner reports as it does a full disk. Opened write-only, /dev/null
    // would swallow the report and the program would exit as if it had
    // printed it.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened < 0 || opened == fd) continue;
    // The lower descriptors are open by now, so open takes `fd` itself;
    // this only guards against a descriptor closed meanwhile.
    dup2(opened, fd);
    close(opened);
  }
}

}  // namespace App
