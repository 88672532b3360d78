// The dispatch test's oracle for the NEON build (tests/copy/DispatchOracle.h): every aarch64
// processor has it; a 32-bit one of the hard-float ABI runs it where the kernel's hardware
// capabilities have NEON's bit, 12 of AT_HWCAP. The soft-float ABI (armel) has no NEON build.
#include "DispatchOracle.h"

#if defined(__aarch64__) || (defined(__arm__) && defined(__ARM_PCS_VFP))
namespace quillarn::test {
namespace {

void RunnableArm(std::vector<std::string>& names) {
#if defined(__aarch64__)
  names.push_back("neon");
#else
  if ((AuxiliaryValue(16) & (1UL << 12)) != 0) names.push_back("neon");
#endif
}

const DispatchOracle Arm{RunnableArm};

}  // namespace
}  // namespace quillarn::test
#endif
