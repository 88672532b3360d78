// What every stream of a run shares: the system it speaks to, which standard descriptors were
// closed when the process started, and the console.
#pragma once

#include "Console.h"
#include "System.h"

namespace quillarn {

class Process {
  unsigned closedAtStart_;  // Bit fd for each of descriptors 0, 1 and 2; the console needs it.

 public:
  // Reserves each of descriptors 0, 1 and 2 that is closed, where it can, so that no file the
  // tool opens lands on one of them, and makes the console ready, kept off a standard
  // descriptor that was closed.
  explicit Process(System& system);

  // True when standard descriptor `fd` (0, 1 or 2) was closed at start; "-" then names nothing.
  bool ClosedAtStart(int fd) const { return (closedAtStart_ & (1U << fd)) != 0; }

  System& system;
  Console console;
};

}  // namespace quillarn
