// What every stream of a run shares: the system it speaks to, what the standard descriptors were
// on when the process started, and the console.
#pragma once

#include "Console.h"
#include "System.h"

namespace quillarn {

class Process {
  unsigned closedAtStart_ = 0;  // Bit fd for each of descriptors 0, 1 and 2.
  FileIdentity atStart_[3];     // The file each was on, where it was open.

 public:
  // Reserves each of descriptors 0, 1 and 2 that is closed, where it can, so that no file the
  // tool opens lands on one of them, and makes the console ready, kept off a standard
  // descriptor that was closed.
  explicit Process(System& system);

  // True when standard descriptor `fd` (0, 1 or 2) was closed at start; "-" then names nothing.
  bool ClosedAtStart(int fd) const { return (closedAtStart_ & (1U << fd)) != 0; }
  // The file that standard descriptor `fd` (0, 1 or 2) was on at start. The tool never puts
  // another file on it: one that was closed and could not be reserved is kept off.
  const FileIdentity& AtStart(int fd) const { return atStart_[fd]; }

  System& system;
  Console console;
};

}  // namespace quillarn
