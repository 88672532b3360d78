#include "Console.h"

namespace quillarn {

Console::Console(System& system, const StandardDescriptors& standard, const RunFiles& files)
    : system_(system), standard_(standard), files_(files) {}

bool Console::Takes(int fd) const {
  return !standard_.Closed(fd) && !files_.Bars(fd, standard_.File(fd));
}

int Console::Destination() const {
  if (!outputFailed_ && Takes(1)) return 1;
  return Takes(2) ? 2 : -1;
}

void Console::WriteString(const char* s) {
  for (; *s != '\0'; ++s) {
    if (fill_ == BlockSize) Flush();
    buffer_[fill_++] = *s;
  }
}

void Console::WriteLn() {
  if (fill_ == BlockSize) Flush();
  buffer_[fill_++] = '\n';
  Flush();
}

void Console::Flush() {
  // What standard output did not take goes to standard error, so that no byte of a message is
  // lost or told twice; nothing is left to tell of what standard error cannot take either.
  int fd = Destination();
  size_t written = fd == 1 ? system_.WriteAll(1, buffer_, fill_) : 0;
  if (fd == 1 && written < fill_) {
    outputFailed_ = true;
    fd = Destination();
  }
  if (fd == 2) system_.WriteAll(2, buffer_ + written, fill_ - written);
  fill_ = 0;
}

}  // namespace quillarn
