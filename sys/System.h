// The system calls the tool makes, behind one small interface, so that tests can script every
// request and read back what was asked. Each call returns what the C library's call returns: -1
// where it fails, and Error() then tells why, as errno would.
//
// The requests of the copy's loop, a read and a write for each block, return straight into the
// loop: ReadBlock and WriteAll make their first request inline, and PosixSystem's Read and
// Write pass the C library's result on untouched, so that each ends in a jump to the C library's
// call. A kernel that refills the return predictor at every system call (a defence against
// speculative attacks, which Linux takes on many AMD processors) leaves mispredicted each return
// that follows one: two more of them a block cost about 3 % of the time of a whole run.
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
  // The errno value of the last call that failed.
  virtual int Error() const = 0;

  // One read request for `count` bytes, asked again while it is interrupted: the bytes read, 0
  // at end of input, or -1.
  ssize_t ReadBlock(int fd, void* buffer, size_t count) {
    ssize_t n;
    do {
      n = Read(fd, buffer, count);
    } while (n < 0 && Error() == EINTR);
    return n;
  }

  // Writes the `count` bytes at `buffer`, completing short writes and asking again where a
  // write was interrupted; a write that fails, or stores nothing, ends it (a full disk). Returns
  // how many bytes were written: `count` when all were. A write of nothing makes no request.
  size_t WriteAll(int fd, const void* buffer, size_t count) {
    if (count == 0) return 0;
    ssize_t n = Write(fd, buffer, count);
    if (n == static_cast<ssize_t>(count)) return count;
    return CompleteWrite(fd, static_cast<const char*>(buffer), count, n);
  }

 protected:
  ~System() = default;

 private:
  // Goes on from a first write of `count` bytes at `buffer` that returned `first`, short or
  // failed, as WriteAll does.
  size_t CompleteWrite(int fd, const char* buffer, size_t count, ssize_t first);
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
  int Error() const override;
};

}  // namespace quillarn
