// The AVX2 build, compiled with AVX2, BMI and POPCNT enabled: only called on processors that
// have them all.
// Vectors of 32 bytes, and the packing by a byte shuffle.
#include <immintrin.h>

#include "copy/x86/Lanes.h"
#include "copy/x86/Shuffle.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

struct Avx2Vector {
  using Type = __m256i;
  static Type Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Type*>(p));
  }
  static void Store(unsigned char* out, Type v) {
    _mm256_storeu_si256(reinterpret_cast<Type*>(out), v);
  }
  // Bit i set where byte i of `v` is `c`.
  static uint32_t Mask(Type v, unsigned char c) {
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c)))));
  }
};

// The kept bytes of a group packed a vector at a time: one byte shuffle moves the kept bytes of
// each eight of the vector to the front of their eight, by the indices of the eight's mask, read
// from the table for each and set side by side; then each eight goes out just after the kept
// bytes of those before it. Its counts are POPCNTs of the mask's low bits, apart from each
// other, and no load but the indices'.
struct Avx2 : Lanes<Avx2Vector, PackByShuffle> {
  static unsigned char* PackGroup(const Group& group, Bits keep, unsigned char* out) {
    for (size_t i = 0; i < Count; ++i) {
      auto bits = static_cast<uint32_t>(uint64_t{keep} >> (32 * i));
      __m128i low = Order(bits, bits >> 8);
      __m128i high = Order(bits >> 16, bits >> 24);
      // The shuffle takes each half of the vector apart: the indices of its upper eight bytes
      // count from 8.
      __m256i order =
          _mm256_add_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                          _mm256_set_epi64x(0x0808080808080808, 0, 0x0808080808080808, 0));
      __m256i packed = _mm256_shuffle_epi8(group.v[i], order);
      __m128i first = _mm256_castsi256_si128(packed);
      __m128i second = _mm256_extracti128_si256(packed, 1);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
      _mm_storeh_pd(reinterpret_cast<double*>(out + __builtin_popcount(bits & 0xff)),
                    _mm_castsi128_pd(first));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + __builtin_popcount(bits & 0xffff)), second);
      _mm_storeh_pd(reinterpret_cast<double*>(out + __builtin_popcount(bits & 0xffffff)),
                    _mm_castsi128_pd(second));
      out += __builtin_popcount(bits);
    }
    return out;
  }

 private:
  // The indices of two eights' masks (their low 8 bits), side by side.
  static __m128i Order(uint32_t first, uint32_t second) {
    __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Shuffles.index[first & 0xff]));
    return _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(low), reinterpret_cast<const double*>(Shuffles.index[second & 0xff])));
  }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Avx2>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
