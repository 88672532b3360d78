#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "copy/Copy.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quillarn::test {
namespace {

// The builds this processor can run, by what it tells of itself, asked here apart from the
// dispatcher's way of asking.
std::vector<std::string> RunnableHere() {
  std::vector<std::string> names;
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  __get_cpuid(1, &a, &b, &c, &d);
  bool ssse3 = (c & bit_SSSE3) != 0;
  // AVX2 needs the processor's word for it, and the system's for saving its registers: the
  // XSAVE state that XGETBV tells, with the SSE and AVX parts set.
  bool osSaves = false;
  if ((c & bit_OSXSAVE) != 0) {
    unsigned low = 0, high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    osSaves = (low & 6) == 6;
  }
  // The AVX2 build counts bits with BMI's tzcnt too.
  bool avx2 = osSaves && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0 &&
              (b & bit_BMI) != 0;
  if (avx2) names.push_back("avx2");
  if (ssse3) names.push_back("ssse3");
  names.push_back("sse2");
#elif defined(__aarch64__)
  names.push_back("neon");
#endif
  names.push_back("portable");
  return names;
}

TEST(CopyDispatch, ChoosesTheWidestBuildThisProcessorRuns) {
  std::vector<std::string> runnable = RunnableHere();
  std::vector<std::string> held;
  for (size_t i = 0; i < copy::BuildCount; ++i) {
    held.push_back(copy::Builds[i].name);
    bool runs = std::find(runnable.begin(), runnable.end(), held.back()) != runnable.end();
    EXPECT_EQ(copy::Builds[i].runs(), runs) << held.back();
  }
  EXPECT_EQ(held, std::vector<std::string>({
#if defined(__x86_64__)
              "avx2", "ssse3", "sse2",
#elif defined(__aarch64__)
              "neon",
#endif
                  "portable"
            }))
      << "the builds, widest first";
#if defined(QUILLARN_COPY)
  EXPECT_STREQ(copy::Select().name, QUILLARN_COPY) << "forced by QUILLARN_COPY";
#else
  EXPECT_EQ(copy::Select().name, runnable.front());
#endif
}

}  // namespace
}  // namespace quillarn::test
