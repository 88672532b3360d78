/*
 * Finishes what WriteAll's first request left unwritten, and hands PosixSystem's calls to the C
 * library with their results unchanged.
 */
#include "System.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace quillarn {

size_t System::CompleteWrite(int fd, const char* buffer, size_t count, ssize_t first) {
  size_t written = 0;
  // The first pass judges `first` without writing: with count 1024 and first 1000, the next
  // request is for 24 bytes at buffer + 1000.
  for (ssize_t n = first;; n = Write(fd, buffer + written, count - written)) {
    // The continue still runs the loop's Write, which repeats the same request, as `written` has
    // not moved.
    if (n < 0 && Error() == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
    if (written == count) break;
  }
  return written;
}

int PosixSystem::Open(const char* name, int flags, mode_t mode) {
  return ::open(name, flags, mode);
}

ssize_t PosixSystem::Read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }

ssize_t PosixSystem::Write(int fd, const void* buffer, size_t count) {
  return ::write(fd, buffer, count);
}

int PosixSystem::Close(int fd) { return ::close(fd); }

int PosixSystem::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }

int PosixSystem::Stat(const char* name, struct stat* status) { return ::stat(name, status); }

int PosixSystem::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int PosixSystem::Fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

int PosixSystem::Error() const { return errno; }

}  // namespace quillarn
