// A file as stat tells of it: enough to know it again under another name or descriptor, by its
// device and inode, and to tell what kind of file it is and whether it holds bytes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace quillarn {

struct FileIdentity {
  // None: nothing is known of it (closed, or the look failed). Fifo covers pipes too.
  enum class Kind : unsigned char { None, Regular, Fifo, Socket, CharacterDevice, Other };
  Kind kind = Kind::None;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;  // What a regular file held when it was looked at.

  static FileIdentity Of(const struct stat& status) {
    Kind kind = S_ISREG(status.st_mode)    ? Kind::Regular
                : S_ISFIFO(status.st_mode) ? Kind::Fifo
                : S_ISSOCK(status.st_mode) ? Kind::Socket
                : S_ISCHR(status.st_mode)  ? Kind::CharacterDevice
                                           : Kind::Other;
    return {kind, status.st_dev, status.st_ino, status.st_size};
  }
  bool Known() const { return kind != Kind::None; }
  bool IsRegular() const { return kind == Kind::Regular; }
  bool IsFifo() const { return kind == Kind::Fifo; }
  bool IsCharacterDevice() const { return kind == Kind::CharacterDevice; }
  // True when both are the one file, of any kind, as far as is known of them.
  bool Same(const FileIdentity& other) const {
    return Known() && kind == other.kind && device == other.device && inode == other.inode;
  }
  bool SameRegularFile(const FileIdentity& other) const { return IsRegular() && Same(other); }
  // True when both are the same regular file or the same FIFO (a pipe too): what is written to
  // one comes back from the other. Devices, a terminal among them, are never the same.
  bool SameRegularFileOrFifo(const FileIdentity& other) const {
    return (IsRegular() || IsFifo()) && Same(other);
  }
};

}  // namespace quillarn
