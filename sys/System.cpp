#include "System.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace quillarn {

ssize_t System::ReadBlock(int fd, void* buffer, size_t count) {
  ssize_t n;
  do {
    n = Read(fd, buffer, count);
  } while (n == -EINTR);
  return n;
}

size_t System::WriteAll(int fd, const void* buffer, size_t count) {
  const char* p = static_cast<const char*>(buffer);
  size_t written = 0;
  while (written < count) {
    ssize_t n = Write(fd, p + written, count - written);
    if (n == -EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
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

int PosixSystem::Stat(const char* name, struct stat* status) {
  return Result(::stat(name, status));
}

int PosixSystem::Ftruncate(int fd, off_t length) { return Result(::ftruncate(fd, length)); }

int PosixSystem::Fcntl(int fd, int command, int argument) {
  return Result(::fcntl(fd, command, argument));
}

}  // namespace quillarn
