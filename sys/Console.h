// The console: messages on standard output, through a 1024-byte buffer that is written out when
// it is full and another character follows, and at every line end. What standard output cannot
// take of a message goes to standard error instead, and so does everything after it.
#pragma once

#include <cstddef>

#include "System.h"

namespace quillarn {

class Console {
 public:
  explicit Console(System& system) : system_(system) {}

  void WriteString(const char* s);
  void WriteLn();

  // Keeps the messages that follow off standard output, off standard error, or both, for a
  // descriptor that must not be written to (closed at start, or the listing): those kept off
  // standard output go to standard error, unless it is kept off too; then they are not written.
  void Avoid(bool standardOutput, bool standardError);

 private:
  void Flush();

  System& system_;
  int fd_ = 1;          // Where messages go: 1, 2, or -1 for nowhere.
  int fallbackFd_ = 2;  // Where they go once standard output fails: 2, or -1 for nowhere.
  size_t fill_ = 0;
  char buffer_[BlockSize] = {};
};

}  // namespace quillarn
