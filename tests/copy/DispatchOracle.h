// The dispatch test's oracles (DispatchTest.cpp): for each processor family, a function that
// tells which of its builds this processor runs, asked of the processor by the family's own
// means (cpuid, the kernel's word on its capabilities), apart from the builds' declarations in
// Builds.cmake and from Dispatch.cpp's checks, which it is there to test. A family's oracle is in
// the family's folder of the tests, tests/copy/FAMILY/DispatchOracle.cpp, and registers itself
// with a DispatchOracle object; tests/CMakeLists.txt compiles every family's into the unit tests,
// each compiled for the processors its family targets.
#pragma once

#include <string>
#include <vector>

namespace quillarn::test {

// Appends to `names` the family's builds that this processor runs, the widest first.
using Runnable = void (*)(std::vector<std::string>& names);

struct DispatchOracle {
  explicit DispatchOracle(Runnable runnable);
};

// The oracles registered, in no particular order: one family at most targets a processor.
const std::vector<Runnable>& DispatchOracles();

// The value of entry `type` of the auxiliary vector that the kernel gave the process, read from
// /proc/self/auxv (AT_HWCAP is 16, AT_HWCAP2 26); 0 where it gave none.
unsigned long AuxiliaryValue(unsigned long type);

}  // namespace quillarn::test
