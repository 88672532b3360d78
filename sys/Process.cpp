#include "Process.h"

#include <errno.h>
#include <fcntl.h>

namespace quillarn {
namespace {

// Puts /dev/null on each closed standard descriptor, the lowest free one each time, as those
// below it are open or reserved already. Where /dev/null cannot be opened, the descriptor stays
// free, and the streams move a file opened on it higher.
unsigned ReserveStandardDescriptors(System& system) {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status;
    if (system.Fstat(fd, &status) != -EBADF) continue;
    closed |= 1U << fd;
    system.Open("/dev/null", O_RDWR, 0);
  }
  return closed;
}

}  // namespace

Process::Process(System& s) : closedAtStart_(ReserveStandardDescriptors(s)), system(s), console(s) {
  console.Avoid(ClosedAtStart(1), ClosedAtStart(2));
}

}  // namespace quillarn
