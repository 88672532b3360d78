#include "Process.h"

#include <errno.h>
#include <fcntl.h>

namespace quillarn {

Process::Process(System& s) : system(s), console(s) {
  // Each closed standard descriptor gets /dev/null, the lowest free one each time, as those
  // below it are open or reserved already. Where /dev/null cannot be opened, the descriptor
  // stays free, and the streams move a file opened on it higher.
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status;
    int result = system.Fstat(fd, &status);
    if (result == 0) atStart_[fd] = FileIdentity::Of(status);
    if (result != -EBADF) continue;
    closedAtStart_ |= 1U << fd;
    system.Open("/dev/null", O_RDWR, 0);
  }
  console.Avoid(ClosedAtStart(1), ClosedAtStart(2));
}

}  // namespace quillarn
