// The AVX2 build, compiled with AVX2 and BMI enabled: only called on processors that have both.
#include <immintrin.h>

#include "copy/Block.h"
#include "copy/Pack.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

struct Avx2 {
  using Bits = Word;
  static constexpr bool CompressesGroups = false;
  static constexpr size_t Vectors = sizeof(Bits) / 4;  // Of 32 bytes each.
  struct Group {
    __m256i v[Vectors];
  };
  static Group Load(const unsigned char* p) {
    Group group;
    for (size_t i = 0; i < Vectors; ++i) {
      group.v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    }
    return group;
  }
  static Bits Mask(const Group& group, unsigned char c) {
    __m256i needle = _mm256_set1_epi8(static_cast<char>(c));
    Bits bits = 0;
    for (size_t i = 0; i < Vectors; ++i) {
      auto found =
          static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(group.v[i], needle)));
      bits |= static_cast<Bits>(found) << (32 * i);
    }
    return bits;
  }
  static void Store(unsigned char* out, const Group& group) {
    for (size_t i = 0; i < Vectors; ++i)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), group.v[i]);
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
