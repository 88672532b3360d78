// The AVX-512 build, compiled with AVX-512 BW and VBMI2 and POPCNT enabled: only called on
// processors that have them all, and a system that saves their registers. A group is one
// register, and its kept bytes are compressed to its front by VBMI2's byte compress, into the
// register and then stored, as the form that stores to memory itself is slow on some processors.
#include <immintrin.h>

#include "copy/MaskCopy.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

struct Avx512 {
  using Bits = uint64_t;  // The group is one register, on a 32-bit processor too.
  using Group = __m512i;
  static constexpr bool CompressesGroups = true;
  static Group Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static uint64_t Mask(const Group& group, unsigned char c) {
    return _mm512_cmpeq_epi8_mask(group, _mm512_set1_epi8(static_cast<char>(c)));
  }
  static unsigned char* Compress(const Group& group, uint64_t keep, unsigned char* out) {
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, group));
    return out + __builtin_popcountll(keep);
  }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Avx512>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
