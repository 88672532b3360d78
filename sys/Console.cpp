#include "Console.h"

namespace quillarn {

Console::Console(System& system, const StandardDescriptors& standard)
    : system_(system), standard_(standard) {
  Bar(standard.Closed(1), standard.Closed(2));
}

void Console::KeepOutOf(const FileIdentity& file) {
  Bar(standard_.File(1).SameRegularFile(file), standard_.File(2).SameRegularFile(file));
}

void Console::KeepOffStandardOutput() {
  Bar(true, false);
  KeepOutOf(standard_.File(1));
}

void Console::Bar(bool output, bool error) {
  if (error) fallbackFd_ = -1;
  if (output || fd_ == 2) fd_ = fallbackFd_;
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
