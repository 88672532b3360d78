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

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Lanes<Avx2Vector, PackByShuffle>>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
