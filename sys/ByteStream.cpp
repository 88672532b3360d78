#include "ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "Assign.h"

void ByteStream::Open(const char* name, int standardFd, int flags) {
  // Nothing of an earlier open is left, whether this one succeeds or not.
  fd_ = -1;
  output_ = standard_ = done_ = failed_ = regular_ = empty_ = false;
  device_ = 0;
  inode_ = 0;
  position_ = end_ = 0;
  int fd;
  bool standard = IsStandardName(name);
  if (standard) {
    if (process_.ClosedAtStart(standardFd)) return;
    fd = standardFd;
  } else {
    if (strnlen(name, MaxNameLength + 1) > MaxNameLength) return;
    char path[MaxFilenameLength + 1];
    Assign(path, sizeof path, name, MaxNameLength + 1);
    fd = system_.Open(path, flags, 0666);
    if (fd < 0) return;
  }
  struct stat status;
  if (system_.Fstat(fd, &status) < 0 || (flags == O_RDONLY && S_ISDIR(status.st_mode))) {
    if (!standard) system_.Close(fd);
    return;
  }
  fd_ = fd;
  output_ = flags != O_RDONLY;
  standard_ = standard;
  regular_ = S_ISREG(status.st_mode);
  empty_ = status.st_size == 0;
  device_ = status.st_dev;
  inode_ = status.st_ino;
  done_ = true;
}

void ByteStream::OpenInput(const char* name) {
  Open(name, 0, O_RDONLY);
  // The bytes that the copy reads past a block decide nothing, but they are then defined, as
  // valgrind's memcheck asks.
  memset(Data(), 0, BlockSize + CompactPadding);
}

void ByteStream::OpenOutput(const char* name) { Open(name, 1, O_WRONLY | O_CREAT); }

void ByteStream::Truncate() {
  if (!standard_ && regular_ && !empty_) done_ = system_.Ftruncate(fd_, 0) == 0;
}

bool ByteStream::SameFile(const ByteStream& other) const {
  return regular_ && other.regular_ && device_ == other.device_ && inode_ == other.inode_;
}

bool ByteStream::SameFile(int fd) const {
  struct stat status;
  return regular_ && system_.Fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_dev == device_ && status.st_ino == inode_;
}

void ByteStream::GetByte(unsigned char& ch) {
  if (position_ == end_ && !Fill()) {
    done_ = false;
    return;
  }
  ch = Data()[position_++];
  done_ = true;
}

void ByteStream::PutBytes(const unsigned char* bytes, size_t count) {
  while (count > 0 && !failed_) {
    size_t n = count < BlockSize ? count : BlockSize;
    memcpy(Tail(), bytes, n);
    Commit(n);
    bytes += n;
    count -= n;
  }
  done_ = !failed_;
}

void ByteStream::CompleteBlock(ssize_t n) {
  size_t written;
  failed_ = !system_.Complete(fd_, Data() + position_, BlockSize, n, written);
}

void ByteStream::MakeRoom() {
  end_ -= position_;
  memmove(Data(), Data() + position_, end_);
  position_ = 0;
}

void ByteStream::Close() {
  if (fd_ < 0) return;
  if (output_ && end_ > position_ && !failed_) {
    failed_ = !system_.WriteAll(fd_, Data() + position_, end_ - position_);
  }
  if (!standard_ && system_.Close(fd_) < 0) failed_ = true;
  fd_ = -1;
  position_ = end_ = 0;
  done_ = !failed_;
}
