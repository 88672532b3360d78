// The system calls the tool makes, behind one small interface, so that tests can script every
// request and read back what was asked. Each call returns what the POSIX call returns on success
// and the negated errno value on failure, so no caller looks at errno.
#pragma once

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace quillarn {

// The tool reads and writes in blocks of this many bytes.
constexpr size_t BlockSize = 1024;

class System {
 public:
  virtual int Open(const char* name, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  virtual int Close(int fd) = 0;
  virtual int Fstat(int fd, struct stat* status) = 0;
  // What `name` leads to, looked at without opening it.
  virtual int Stat(const char* name, struct stat* status) = 0;
  virtual int Ftruncate(int fd, off_t length) = 0;
  // Only F_DUPFD, with the lowest descriptor the copy may have.
  virtual int Fcntl(int fd, int command, int argument) = 0;

  // One read request for `count` bytes, asked again while it is interrupted: the bytes read, 0
  // at end of input, or a negated errno value.
  ssize_t ReadBlock(int fd, void* buffer, size_t count);

  // Writes the `count` bytes at `buffer`, completing short writes and asking again where a
  // write was interrupted; a write that fails, or stores nothing, ends it (a full disk). Returns
  // how many bytes were written: `count` when all were.
  size_t WriteAll(int fd, const void* buffer, size_t count);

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
  int Stat(const char* name, struct stat* status) override;
  int Ftruncate(int fd, off_t length) override;
  int Fcntl(int fd, int command, int argument) override;
};

}  // namespace quillarn
