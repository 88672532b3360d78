// The AVX2 build, compiled with AVX2 and BMI enabled: only called on processors that have both.
#include <immintrin.h>

#include "copy/Block.h"
#include "copy/Pack.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

struct Avx2 {
  static constexpr bool CompressesGroups = false;
  struct Group {
    __m256i low;
    __m256i high;
  };
  static Group Load(const unsigned char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
  }
  static uint64_t Mask(const Group& group, unsigned char c) {
    __m256i needle = _mm256_set1_epi8(static_cast<char>(c));
    auto low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(group.low, needle)));
    auto high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(group.high, needle)));
    return low | static_cast<uint64_t>(high) << 32;
  }
  static void Store(unsigned char* out, const Group& group) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), group.low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), group.high);
  }
  static void Pack8(const unsigned char* p, unsigned keep, unsigned char* out) {
    PackByShuffle(p, keep, out);
  }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return CopyWith<Avx2>(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
