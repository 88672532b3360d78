// The dispatch test's oracle for the x86 builds (tests/copy/DispatchOracle.h): what the processor
// tells of itself by cpuid, and the system's saving of its registers by xgetbv.
#include "DispatchOracle.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace quillarn::test {
namespace {

// The XSAVE state that the system enables (XCR0), by the compiler's intrinsic, which the
// processor's XSAVE instructions, and so this function alone, must be compiled for.
__attribute__((target("xsave"))) unsigned long long EnabledState() { return _xgetbv(0); }

void RunnableX86(std::vector<std::string>& names) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __get_cpuid(1, &a, &b, &c, &d);
  bool sse2 = (d & bit_SSE2) != 0;
  bool ssse3 = (c & bit_SSSE3) != 0;
  bool popcnt = (c & bit_POPCNT) != 0;
  // The wider builds need the processor's word for their instructions, and the system's for
  // saving their registers: the XSAVE state that XGETBV tells, with the SSE and AVX parts set,
  // and for AVX-512 its mask and upper register parts too.
  unsigned long long saved = (c & bit_OSXSAVE) != 0 ? EnabledState() : 0;
  bool leaf7 = __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0;
  // The AVX2 build counts bits with BMI's tzcnt and with POPCNT too.
  bool avx2 = (saved & 0x6) == 0x6 && leaf7 && (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && popcnt;
  bool avx512 = (saved & 0xe6) == 0xe6 && leaf7 && (b & bit_AVX512BW) != 0 &&
                (c & bit_AVX512VBMI2) != 0 && popcnt;
  if (avx512) names.push_back("avx512");
  if (avx2) names.push_back("avx2");
  if (ssse3) names.push_back("ssse3");
  if (sse2) names.push_back("sse2");
}

const DispatchOracle X86{RunnableX86};

}  // namespace
}  // namespace quillarn::test
#endif
