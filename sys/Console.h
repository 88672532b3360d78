// The console: messages on standard output, through a 1024-byte buffer that is written out when
// it is full and another character follows, and at every line end. What standard output cannot
// take of a message goes to standard error instead, and so does everything after it.
//
// The console alone decides where a message may go. A standard stream closed at start is never
// written to, and neither is one that carries the run's data: the listing's or the source's
// regular file, or standard output once the restored source goes there. A message kept off
// standard output goes to standard error, unless that is kept off too; then it is not written.
#pragma once

#include <cstddef>

#include "StandardDescriptors.h"
#include "System.h"

namespace quillarn {

class Console {
 public:
  Console(System& system, const StandardDescriptors& standard);

  void WriteString(const char* s);
  void WriteLn();

  // `file` is read or written by the run: from now on no message goes to a standard stream that
  // was on the same regular file at start.
  void KeepOutOf(const FileIdentity& file);
  // Standard output carries the restored source: from now on no message goes to it, nor to a
  // standard error that is the same regular file.
  void KeepOffStandardOutput();

 private:
  // Barring standard output, standard error, or both, from now on.
  void Bar(bool output, bool error);
  void Flush();

  System& system_;
  const StandardDescriptors& standard_;
  int fd_ = 1;          // Where messages go: 1, 2, or -1 for nowhere.
  int fallbackFd_ = 2;  // Where they go once standard output fails: 2, or -1 for nowhere.
  size_t fill_ = 0;
  char buffer_[BlockSize] = {};
};

}  // namespace quillarn
