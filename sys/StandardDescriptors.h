// What descriptors 0, 1 and 2 were on when the process started: looked at once, before the tool
// opens anything, so that nothing the tool does later changes the answer.
#pragma once

#include "FileIdentity.h"
#include "System.h"

namespace quillarn {

class StandardDescriptors {
 public:
  explicit StandardDescriptors(System& system);

  // True when standard descriptor `fd` (0, 1 or 2) was closed at start: "-" then names nothing,
  // and neither does a name that leads to it, such as /dev/stdin, as the tool puts no file there.
  bool Closed(int fd) const { return (closed_ & (1U << fd)) != 0; }
  // The file that standard descriptor `fd` (0, 1 or 2) was on at start; Kind::None where it was
  // closed, or could not be looked at.
  const FileIdentity& File(int fd) const { return files_[fd]; }

 private:
  unsigned closed_ = 0;  // Bit fd for each of descriptors 0, 1 and 2.
  FileIdentity files_[3];
};

}  // namespace quillarn
