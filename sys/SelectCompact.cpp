/*
 * Picks a block copy by build option, architecture and, on x86-64, processor features.
 */
#include "Compact.h"

CompactFunction SelectCompact() {
#if defined(QUILLARN_PORTABLE_COPY)
  return CompactPortable;
#elif defined(__x86_64__)
  __builtin_cpu_init();
  // AVX2 without BMI or POPCNT falls through to the narrower copies.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("popcnt")) {
    return CompactAvx2;
  }
  return __builtin_cpu_supports("ssse3") ? CompactSsse3 : CompactSse2;
#elif defined(__aarch64__)
  return CompactNeon;
#else
  return CompactPortable;
#endif
}
