// Built with AVX2, BMI and POPCNT enabled: only called on processors that have them.
#include <immintrin.h>

#include "CompactBlock.h"
#include "CompactSse2.h"

#if defined(__x86_64__)
namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr bool WideCompare = true;
  static constexpr bool FindsFirst = false;
  static constexpr size_t Width = 32;
  static constexpr size_t GroupBytes = 64;
  static constexpr bool Packs = true;
  static constexpr bool GroupsDense = true;  // A dense listing costs less time by group.
  // Held in a register from then on: the compiler would make it anew in every loop. One
  // instruction, from the byte in memory, where the compiler makes it in three.
  static Vector Repeat(const unsigned char& byte) {
    Vector v;
    asm("vpbroadcastb %1, %0" : "=x"(v) : "m"(byte));
    return v;
  }
  static Vector Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static Vector After(Vector v, Vector needle, Vector w, Vector before) {
    return _mm256_and_si256(_mm256_cmpeq_epi8(v, needle), _mm256_cmpeq_epi8(w, before));
  }
  static bool HasAfter(const Vector* v, Vector needle, const Vector* w, Vector before) {
    Vector any =
        _mm256_or_si256(After(v[0], needle, w[0], before), After(v[1], needle, w[1], before));
    return _mm256_testz_si256(any, any) == 0;
  }
  static uint64_t FindAfter(const Vector* v, Vector needle, const Vector* w, Vector before) {
    uint32_t low = static_cast<uint32_t>(_mm256_movemask_epi8(After(v[0], needle, w[0], before)));
    uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(After(v[1], needle, w[1], before)));
    return low | static_cast<uint64_t>(high) << 32;
  }
  static uint64_t Find(const Vector* v, Vector needle) {
    uint32_t low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v[0], needle)));
    uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v[1], needle)));
    return low | static_cast<uint64_t>(high) << 32;
  }
  static void Shuffle8(const unsigned char* p, const unsigned char* index, unsigned char* out) {
    ShuffleEight(p, index, out);
  }
};

}  // namespace

unsigned char* CompactAvx2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Avx2>(line, p, end, out);
}
#endif
