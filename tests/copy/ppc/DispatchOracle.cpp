// The dispatch test's oracle for the POWER builds (tests/copy/DispatchOracle.h): the kernel's
// word on the processor, VSX (bit 7 of AT_HWCAP) and POWER8's vector instructions, ISA 2.07 (bit
// 31 of AT_HWCAP2), for the VSX build, and ISA 3.0 (bit 23 of AT_HWCAP2) for the POWER9 build.
#include "DispatchOracle.h"

#if defined(__powerpc64__)
namespace quillarn::test {
namespace {

void RunnablePower(std::vector<std::string>& names) {
  bool vsx = (AuxiliaryValue(16) & (1UL << 7)) != 0 && (AuxiliaryValue(26) & (1UL << 31)) != 0;
  if (vsx && (AuxiliaryValue(26) & (1UL << 23)) != 0) names.push_back("power9");
  if (vsx) names.push_back("vsx");
}

const DispatchOracle Power{RunnablePower};

}  // namespace
}  // namespace quillarn::test
#endif
