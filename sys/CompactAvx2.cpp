// Built with AVX2 enabled: only called on processors that have it.
#include <immintrin.h>

#include "CompactBlock.h"

namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr size_t Width = 32;
  static constexpr size_t GroupBytes = 64;  // Two vectors: one costs more than it saves.
  static Vector Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static Vector Splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static bool Zero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
  static uint32_t Mask(Vector v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
};

}  // namespace

unsigned char* CompactAvx2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Avx2>(line, p, end, out);
}
