#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "copy/Copy.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#elif defined(__arm__) || defined(__powerpc64__)
#include <fstream>
#endif

namespace quillarn::test {
namespace {

// The builds this processor can run, by what it tells of itself, asked here apart from the
// dispatcher's way of asking.
std::vector<std::string> RunnableHere() {
  std::vector<std::string> names;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  __get_cpuid(1, &a, &b, &c, &d);
  bool sse2 = (d & bit_SSE2) != 0;
  bool ssse3 = (c & bit_SSSE3) != 0;
  bool popcnt = (c & bit_POPCNT) != 0;
  // The wider builds need the processor's word for their instructions, and the system's for
  // saving their registers: the XSAVE state that XGETBV tells, with the SSE and AVX parts set,
  // and for AVX-512 its mask and upper register parts too.
  unsigned saved = 0;
  if ((c & bit_OSXSAVE) != 0) {
    unsigned high = 0;
    asm("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
  }
  bool leaf7 = __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0;
  // The AVX2 build counts bits with BMI's tzcnt too.
  bool avx2 = (saved & 0x6) == 0x6 && leaf7 && (b & bit_AVX2) != 0 && (b & bit_BMI) != 0;
  bool avx512 = (saved & 0xe6) == 0xe6 && leaf7 && (b & bit_AVX512BW) != 0 &&
                (c & bit_AVX512VBMI2) != 0 && popcnt;
  if (avx512) names.push_back("avx512");
  if (avx2) names.push_back("avx2");
  if (ssse3) names.push_back("ssse3");
  if (sse2) names.push_back("sse2");
#elif defined(__aarch64__)
  names.push_back("neon");
#elif defined(__arm__)
  // What the kernel tells of the processor, read from /proc/self/auxv: pairs of words, the
  // hardware capabilities' (AT_HWCAP, 16) among them, and NEON's bit 12 of it.
  std::ifstream auxv("/proc/self/auxv", std::ios::binary);
  unsigned long entry[2];
  while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry) && entry[0] != 0) {
    if (entry[0] == 16 && (entry[1] & (1UL << 12)) != 0) names.push_back("neon");
  }
#elif defined(__powerpc64__)
  // The kernel's word on the processor, as on 32-bit Arm: VSX, bit 7 of AT_HWCAP (16), and
  // POWER8's vector instructions (ISA 2.07), bit 31 of AT_HWCAP2 (26).
  std::ifstream auxv("/proc/self/auxv", std::ios::binary);
  unsigned long entry[2];
  unsigned long hwcap = 0, hwcap2 = 0;
  while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry) && entry[0] != 0) {
    if (entry[0] == 16) hwcap = entry[1];
    if (entry[0] == 26) hwcap2 = entry[1];
  }
  if ((hwcap & (1UL << 7)) != 0 && (hwcap2 & (1UL << 31)) != 0) names.push_back("vsx");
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
  // The builds that CMakeLists.txt lists for this processor, widest first.
  std::vector<std::string> listed;
  std::istringstream words(QUILLARN_COPIES);
  for (std::string word; words >> word;) listed.push_back(word);
  EXPECT_EQ(held, listed) << "the builds, widest first";
#if defined(QUILLARN_COPY)
  EXPECT_STREQ(copy::Select().name, QUILLARN_COPY) << "forced by QUILLARN_COPY";
#else
  EXPECT_EQ(copy::Select().name, runnable.front());
#endif
}

}  // namespace
}  // namespace quillarn::test
