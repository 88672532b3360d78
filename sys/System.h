// The system calls the streams make, behind one small interface, so that tests can script every
// request and read back what was asked. Each call returns what the POSIX call returns on success
// and the negated errno value on failure, so no caller looks at errno.
#pragma once

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// The tool reads and writes in blocks of this many bytes.
constexpr size_t BlockSize = 1024;

class System {
 public:
  virtual int Open(const char* name, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  virtual int Close(int fd) = 0;
  virtual int Fstat(int fd, struct stat* status) = 0;
  virtual int Ftruncate(int fd, off_t length) = 0;

  // One read request for `count` bytes, retried while it is interrupted: the bytes read, 0 at end
  // of input, or a negated errno value.
  ssize_t ReadBlock(int fd, void* buffer, size_t count) {
    ssize_t n;
    do {
      n = Read(fd, buffer, count);
    } while (n == -EINTR);
    return n;
  }

  // Writes all `count` bytes, completing short writes and retrying interrupted ones. A write
  // that stores nothing counts as a failure (no space). True when every byte was written;
  // `written` tells how many were, also after a failure.
  bool WriteAll(int fd, const void* buffer, size_t count, size_t& written) {
    return Complete(fd, buffer, count, Write(fd, buffer, count), written);
  }
  bool WriteAll(int fd, const void* buffer, size_t count) {
    ssize_t n = Write(fd, buffer, count);
    size_t written;
    return n == static_cast<ssize_t>(count) || Complete(fd, buffer, count, n, written);
  }
  // The rest of WriteAll, after its first request returned `n`.
  bool Complete(int fd, const void* buffer, size_t count, ssize_t n, size_t& written);

 protected:
  ~System() = default;
};

// The tool's own system: every call goes straight to POSIX.
class PosixSystem final : public System {
 public:
  int Open(const char* name, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  int Close(int fd) override;
  int Fstat(int fd, struct stat* status) override;
  int Ftruncate(int fd, off_t length) override;
};
