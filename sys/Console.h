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

  // Sends the messages that follow to standard error, for when standard output must not be
  // written to.
  void UseStandardError() { fd_ = 2; }

 private:
  void Flush();

  System& system_;
  int fd_;
  size_t fill_ = 0;
  char buffer_[BlockSize] = {};
};
