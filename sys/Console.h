// The console: messages, written as an output byte stream (ByteStream) on standard output, in
// 1024-byte blocks, each written out when another character follows it, and the rest at every
// line end. What standard output cannot take of a message goes to standard error instead, and so
// does everything after it.
//
// Where a message may go is decided in one place, from the run's files (RunFiles::Bars): a
// standard stream closed at start, or on one of the run's files, takes no message. A message
// kept off standard output goes to standard error, unless that is kept off too; then it is not
// written.
#pragma once

#include "ByteStream.h"
#include "RunFiles.h"
#include "StandardDescriptors.h"
#include "System.h"

namespace quillarn {

class Console {
 public:
  Console(System& system, const StandardDescriptors& standard, const RunFiles& files);

  void WriteString(const char* s);
  void WriteLn();

 private:
  // Where the next bytes of a message go: 1, 2, or -1 for nowhere.
  int Destination() const;
  bool Takes(int fd) const;
  // Sends the stream on to the Destination, before anything it is given may be written.
  void Route() { Output_.Redirect(Destination()); }
  // After a step of the stream that may have written: sends what a failed write left on.
  void PassOn();

  const StandardDescriptors& standard_;
  const RunFiles& files_;
  bool outputFailed_ = false;  // Standard output failed to take a message: it takes no more.
  ByteStream Output_;
};

}  // namespace quillarn
