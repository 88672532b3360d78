#include "System.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

bool System::Complete(int fd, const void* buffer, size_t count, ssize_t n, size_t& written) {
  const char* p = static_cast<const char*>(buffer);
  for (written = 0;; n = Write(fd, p + written, count - written)) {
    if (n == -EINTR) continue;
    // A failed request ends it, and so does one that stored nothing of what was left.
    if (n < 0 || (n == 0 && written < count)) return false;
    written += static_cast<size_t>(n);
    if (written == count) return true;
  }
}

namespace {

template <typename T>
T Result(T r) {
  return r < 0 ? -errno : r;
}

}  // namespace

int PosixSystem::Open(const char* name, int flags, mode_t mode) {
  return Result(::open(name, flags, mode));
}

ssize_t PosixSystem::Read(int fd, void* buffer, size_t count) {
  return Result(::read(fd, buffer, count));
}

ssize_t PosixSystem::Write(int fd, const void* buffer, size_t count) {
  return Result(::write(fd, buffer, count));
}

int PosixSystem::Close(int fd) { return Result(::close(fd)); }

int PosixSystem::Fstat(int fd, struct stat* status) { return Result(::fstat(fd, status)); }

int PosixSystem::Ftruncate(int fd, off_t length) { return Result(::ftruncate(fd, length)); }
