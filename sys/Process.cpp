#include "Process.h"

#include <errno.h>
#include <fcntl.h>

namespace {

unsigned ReserveStandardDescriptors(System& system) {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status;
    if (system.Fstat(fd, &status) != -EBADF) continue;
    closed |= 1u << fd;
    // The lowest free descriptor is this one, as those below it are open or reserved already.
    system.Open("/dev/null", O_RDWR, 0);
  }
  return closed;
}

}  // namespace

Process::Process(System& s)
    : closedAtStart_(ReserveStandardDescriptors(s)), system(s), console(s, ClosedAtStart(1)) {}
