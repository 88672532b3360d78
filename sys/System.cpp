#include "System.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

bool System::WriteRest(int fd, const void* buffer, size_t count, ssize_t n) {
  const char* p = static_cast<const char*>(buffer);
  for (;;) {
    if (n != -EINTR) {
      if (n <= 0 && count > 0) return false;
      p += n;
      count -= static_cast<size_t>(n);
    }
    if (count == 0) return true;
    n = Write(fd, p, count);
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
