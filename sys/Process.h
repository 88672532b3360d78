// What every part of a run shares: the system it speaks to, what the standard descriptors were on
// when the process started, the run's files as it has looked at them, and the console. The
// streams take the first two alone.
#pragma once

#include "Console.h"
#include "RunFiles.h"
#include "StandardDescriptors.h"
#include "System.h"

namespace quillarn {

struct Process {
  explicit Process(System& s) : system(s), standard(s), console(s, standard, files) {}

  System& system;
  const StandardDescriptors standard;
  RunFiles files;
  Console console;
};

}  // namespace quillarn
