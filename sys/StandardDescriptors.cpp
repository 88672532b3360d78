/*
 * Asks Fstat about descriptors 0 to 2; a failure other than EBADF leaves Kind::None without
 * marking the descriptor closed.
 */
#include "StandardDescriptors.h"

#include <errno.h>

namespace quillarn {

StandardDescriptors::StandardDescriptors(System& system) {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status;
    if (system.Fstat(fd, &status) == 0) {
      files_[fd] = FileIdentity::Of(status);
    } else if (system.Error() == EBADF) {
      closed_ |= 1U << fd;
    }
  }
}

}  // namespace quillarn
