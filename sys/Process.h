// What every stream of a run shares: the system it speaks to, what the standard descriptors were
// on when the process started, and the console.
#pragma once

#include "Console.h"
#include "StandardDescriptors.h"
#include "System.h"

namespace quillarn {

struct Process {
  explicit Process(System& s) : system(s), standard(s), console(s, standard) {}

  System& system;
  const StandardDescriptors standard;
  Console console;
};

}  // namespace quillarn
