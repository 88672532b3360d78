// Built with AVX2, BMI and POPCNT enabled: only called on processors that have them.
#include <immintrin.h>

#include "CompactBlock.h"

#if defined(__x86_64__)
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr size_t Width = 32;
  static constexpr bool Packs = true;
  static Vector Repeat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static bool Zero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
  static uint64_t Bits(const Vector* v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(v[0])) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v[1]))) << 32;
  }
  static void Shuffle8(const unsigned char* p, const unsigned char* index, unsigned char* out) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(index));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
  }
};

}  // namespace

unsigned char* CompactAvx2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Avx2>(line, p, end, out);
}
#endif
