// The console: messages on standard output, through a 1024-byte buffer that is written out when
// it is full and another character follows, and at every line end. What standard output cannot
// take of a message goes to standard error instead, and so does everything after it.
#pragma once

#include <cstddef>

#include "System.h"

class Console {
 public:
  // With `standardOutputClosed` (the descriptor was closed when the process started), messages
  // go to standard error from the start.
  Console(System& system, bool standardOutputClosed);

  void WriteString(const char* s);
  void WriteLn();

  // Keeps the messages that follow off standard output, off standard error, or both, for a
  // stream that must not be written to (it is the listing): those kept off standard output go
  // to standard error, unless it is kept off too, and then they are not written at all.
  void Avoid(bool standardOutput, bool standardError);

 private:
  void Flush();

  System& system_;
  int fd_;            // Where messages go: 1, 2, or -1 for nowhere.
  int fallbackFd_ = 2;  // Where they go once standard output fails: 2, or -1 for nowhere.
  size_t fill_ = 0;
  char buffer_[BlockSize] = {};
};
