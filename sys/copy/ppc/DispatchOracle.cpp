// The dispatch test's oracle for the VSX build (tests/copy/DispatchOracle.h): the kernel's word
// on the processor, VSX (bit 7 of AT_HWCAP) and POWER8's vector instructions, ISA 2.07 (bit 31 of
// AT_HWCAP2).
#include "DispatchOracle.h"

#if defined(__powerpc64__)
namespace quillarn::test {
namespace {

void RunnablePower(std::vector<std::string>& names) {
  if ((AuxiliaryValue(16) & (1UL << 7)) != 0 && (AuxiliaryValue(26) & (1UL << 31)) != 0) {
    names.push_back("vsx");
  }
}

const DispatchOracle Power{RunnablePower};

}  // namespace
}  // namespace quillarn::test
#endif
