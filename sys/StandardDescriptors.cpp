#include "StandardDescriptors.h"

#include <errno.h>

namespace quillarn {

StandardDescriptors::StandardDescriptors(System& system) {
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status;
    int result = system.Fstat(fd, &status);
    if (result == 0) files_[fd] = FileIdentity::Of(status);
    if (result == -EBADF) closed_ |= 1U << fd;
  }
}

}  // namespace quillarn
