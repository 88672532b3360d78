#include <emmintrin.h>

#include "CompactBlock.h"

namespace {

struct Sse2 {
  using Vector = __m128i;
  static constexpr size_t Width = 16;
  static constexpr size_t GroupBytes = 32;  // Two vectors: four cost more than they save.
  static Vector Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static Vector Splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static bool Zero(Vector v) { return _mm_movemask_epi8(v) == 0; }
  static uint32_t Mask(Vector v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
};

}  // namespace

unsigned char* CompactSse2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Sse2>(line, p, end, out);
}

CompactFunction SelectCompact() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") ? CompactAvx2
                                                                         : CompactSse2;
}
