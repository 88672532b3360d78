#include "Console.h"

namespace quillarn {

void Console::Avoid(bool standardOutput, bool standardError) {
  if (standardError) fallbackFd_ = -1;
  if (standardOutput || fd_ == 2) fd_ = fallbackFd_;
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
  size_t written = fd_ == 1 ? system_.WriteAll(1, buffer_, fill_) : 0;
  if (fd_ == 1 && written < fill_) fd_ = fallbackFd_;
  if (fd_ == 2) system_.WriteAll(2, buffer_ + written, fill_ - written);
  fill_ = 0;
}

}  // namespace quillarn
