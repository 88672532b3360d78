#include "Console.h"

namespace quillarn {

Console::Console(System& system, const StandardDescriptors& standard, const RunFiles& files)
    : standard_(standard), files_(files), Output_(system, standard) {}

bool Console::Takes(int fd) const {
  return !standard_.Closed(fd) && !files_.Bars(fd, standard_.File(fd));
}

int Console::Destination() const {
  if (!outputFailed_ && Takes(1)) return 1;
  return Takes(2) ? 2 : -1;
}

void Console::WriteString(const char* s) {
  Route();
  for (; *s != '\0'; ++s) {
    Output_.PutByte(static_cast<unsigned char>(*s));
    PassOn();
  }
}

void Console::WriteLn() {
  Route();
  Output_.PutByte('\n');
  PassOn();
  Output_.WriteRest();
  PassOn();
}

void Console::PassOn() {
  if (Output_.Done()) return;
  // What standard output did not take goes to standard error, so that no byte of a message is
  // lost or told twice; nothing is left to tell of what standard error cannot take either, and
  // the next write tries it again.
  bool output = Destination() == 1;  // Where the write that failed went.
  if (output) outputFailed_ = true;
  Output_.Redirect(output ? Destination() : -1);
  Route();
}

}  // namespace quillarn
