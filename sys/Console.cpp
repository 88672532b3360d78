#include "Console.h"

Console::Console(System& system, bool standardOutputClosed)
    : system_(system), fd_(standardOutputClosed ? 2 : 1) {}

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
  if (fd_ == 1 && !system_.WriteAll(1, buffer_, fill_)) fd_ = 2;
  // Nothing is left to tell of a message that standard error cannot take either.
  if (fd_ == 2) system_.WriteAll(2, buffer_, fill_);
  fill_ = 0;
}
