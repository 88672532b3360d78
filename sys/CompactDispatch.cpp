// The choice of the block copy's build. x86-64 chooses at run time, by what the processor tells
// of itself; aarch64 always has NEON; every other processor runs the portable build.
#include <cstring>

#include "Compact.h"

unsigned char* CompactPortable(Line& line, const unsigned char* p, const unsigned char* end,
                               unsigned char* out);
#if defined(__x86_64__)
unsigned char* CompactSse2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
unsigned char* CompactSsse3(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out);
unsigned char* CompactAvx2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
#elif defined(__aarch64__)
unsigned char* CompactNeon(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
#endif

namespace {

bool Always() { return true; }
#if defined(__x86_64__)
// __builtin_cpu_supports asks the processor, and for AVX2 whether the system saves its
// registers too. The AVX2 build counts bits with BMI's tzcnt, which every processor with AVX2
// has but for a few that only an emulator makes.
bool HasSsse3() { return __builtin_cpu_supports("ssse3"); }
bool HasAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi"); }
#endif

}  // namespace

const CompactBuild compactBuilds[] = {
#if defined(__x86_64__)
    {"avx2", CompactAvx2, HasAvx2},
    {"ssse3", CompactSsse3, HasSsse3},
    {"sse2", CompactSse2, Always},
#elif defined(__aarch64__)
    {"neon", CompactNeon, Always},
#endif
    {"portable", CompactPortable, Always},
};
const size_t compactBuildCount = sizeof compactBuilds / sizeof compactBuilds[0];

// Either search ends: the portable build runs everywhere, and configuring accepts no other name
// for QUILLARN_COPY than one of these.
const CompactBuild& SelectCompact() {
  const CompactBuild* build = compactBuilds;
#if defined(QUILLARN_COPY)
  while (strcmp(build->name, QUILLARN_COPY) != 0) ++build;
#else
  while (!build->runs()) ++build;
#endif
  return *build;
}
