#include "ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "Assign.h"

namespace quillarn {

FileIdentity Look(System& system, const StandardDescriptors& standard, const char* name,
                  int standardFd) {
  if (IsStandardName(name)) return standard.File(standardFd);
  struct stat status;
  if (system.Stat(name, &status) < 0) return {};
  return FileIdentity::Of(status);
}

void ByteStream::Open(const char* name, int standardFd, Direction direction) {
  done_ = false;
  int fd;
  bool standard = IsStandardName(name);
  if (standard) {
    if (standard_.Closed(standardFd)) return;
    fd = standardFd;
  } else {
    if (strnlen(name, MaxNameLength + 1) > MaxNameLength) return;
    char path[MaxFilenameLength + 1];
    Assign(path, sizeof path, name, MaxNameLength + 1);
    fd = system_.Open(path, direction == Direction::Input ? O_RDONLY : O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return;
    // A standard descriptor closed at start is left closed: a file opened there moves above 2,
    // so that no message meant for a standard stream goes into it, and no name that leads to
    // the descriptor, such as /dev/stdin, reaches the file.
    if (fd <= 2) {
      int above = system_.Fcntl(fd, F_DUPFD, 3);
      system_.Close(fd);
      if (above < 0) return;
      fd = above;
    }
  }
  struct stat status;
  if (system_.Fstat(fd, &status) < 0 ||
      (direction == Direction::Input && S_ISDIR(status.st_mode))) {
    if (!standard) system_.Close(fd);
    return;
  }
  state_.fd = fd;
  state_.standard = standard;
  state_.file = FileIdentity::Of(status);
  state_.emptied = direction == Direction::Output && !standard && state_.file.IsRegular() &&
                   state_.file.size == 0;
  done_ = true;
}

void ByteStream::OpenInput(const char* name) {
  Open(name, 0, Direction::Input);
  // The bytes that the copy reads past a block decide nothing, but they are then defined, as
  // valgrind's memcheck asks.
  memset(buffer_.Data(), 0, BlockSize + BufferPadding);
}

void ByteStream::OpenOutput(const char* name) { Open(name, 1, Direction::Output); }

bool ByteStream::Truncate() {
  if (state_.standard || !state_.file.IsRegular() || state_.file.size == 0) return false;
  done_ = system_.Ftruncate(state_.fd, 0) == 0;
  state_.emptied = done_;
  return done_;
}

FileIdentity ByteStream::LookNow() const {
  struct stat status;
  if (state_.fd < 0 || system_.Fstat(state_.fd, &status) < 0) return {};
  return FileIdentity::Of(status);
}

void ByteStream::GetByte(unsigned char& ch) {
  if (state_.readPosition == state_.readEnd && !Fill()) {
    done_ = false;
    return;
  }
  ch = buffer_.Data()[state_.readPosition++];
  done_ = true;
}

void ByteStream::WriteRest() {
  if (state_.left != 0) {
    done_ = false;
    return;
  }
  Write(state_.writeEnd - state_.writePosition);
}

void ByteStream::Redirect(int fd) {
  state_.fd = fd;
  state_.standard = true;
  done_ = true;
  if (state_.left == 0) return;
  Write(state_.left);
  // What `fd` did not take of it either is dropped: the stream takes bytes again.
  state_.writePosition += state_.left;
  state_.left = 0;
}

void ByteStream::MakeRoom() {
  state_.writeEnd -= state_.writePosition;
  memmove(buffer_.Data(), buffer_.Data() + state_.writePosition, state_.writeEnd);
  state_.writePosition = 0;
}

void ByteStream::Close() {
  if (state_.fd < 0) return;
  WriteRest();
  bool failed = !done_;
  if (!failed && state_.emptied) {
    FileIdentity file = LookNow();
    failed = file.Known() && file.size != state_.written;
  }
  if (!state_.standard && system_.Close(state_.fd) < 0) failed = true;
  state_ = State{};
  done_ = !failed;
}

}  // namespace quillarn
