// The dispatch test's oracle for the z14 build (tests/copy/DispatchOracle.h): the kernel's word
// on the processor, the vector facility (bit 11 of AT_HWCAP) and its first enhancements (bit 13).
#include "DispatchOracle.h"

#if defined(__s390x__)
namespace quillarn::test {
namespace {

void RunnableZ(std::vector<std::string>& names) {
  unsigned long hwcap = AuxiliaryValue(16);
  if ((hwcap & (1UL << 11)) != 0 && (hwcap & (1UL << 13)) != 0) names.push_back("z14");
}

const DispatchOracle Z{RunnableZ};

}  // namespace
}  // namespace quillarn::test
#endif
