// The z14 build, for IBM Z processors with the vector facility and its first enhancements (z14
// and later), compiled for z14 and chosen where the kernel says the processor has them. The mask
// copy on a big-endian processor: a vector's element 0 is the byte at the lowest address, as
// memory holds it. Where lines are long, the C library's search is faster still, its memchr
// itself by vectors: so a block takes the mask copy only where it begins with short lines.
#include <vecintrin.h>

#include <cstdint>
#include <cstring>

#include "copy/MaskCopy.h"
#include "copy/Search.h"
#include "copy/Tables.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

using Vector = __vector unsigned char;

struct Z14 {
  using Bits = uint64_t;
  static constexpr bool CompressesGroups = false;
  // The branch on a group kept whole, which takes the fewest instructions on source text.
  static constexpr bool BranchesOnWholeGroups = true;
  struct Group {
    Vector v[4];
  };
  static Group Load(const unsigned char* p) {
    return {{vec_xl(0, p), vec_xl(16, p), vec_xl(32, p), vec_xl(48, p)}};
  }
  // The bit permutation gathers the top bit of each byte of a comparison into the low 16 bits of
  // its first doubleword, bit 15 - j from the bit that byte j of the order names: so the order
  // names the bytes from the last to the first, for bit i from byte i.
  static Bits Mask(const Group& group, unsigned char c) {
    const Vector needle = vec_splats(c);
    const Vector order = {120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 0};
    Bits bits = 0;
    for (unsigned k = 0; k < 4; ++k) {
      auto equal = reinterpret_cast<Vector>(vec_cmpeq(group.v[k], needle));
      bits |= static_cast<Bits>(vec_extract(vec_bperm_u128(equal, order), 0)) << (16 * k);
    }
    return bits;
  }
  static void Store(unsigned char* out, const Group& group) {
    for (long k = 0; k < 4; ++k) vec_xst(group.v[k], 16 * k, out);
  }
  // The eight bytes permuted in the vector of the group that holds them.
  static void Pack8(const Group& group, const unsigned char* /*p*/, unsigned at, unsigned keep,
                    unsigned char* out) {
    uint64_t shuffle;
    memcpy(&shuffle, Shuffles.index[keep], sizeof shuffle);
    auto order = reinterpret_cast<Vector>(vec_splats(static_cast<unsigned long long>(shuffle)));
    if (at % 16 != 0) order = order + vec_splats(static_cast<unsigned char>(8));
    const Vector& bytes = group.v[at / 16];
    auto packed = reinterpret_cast<__vector unsigned long long>(vec_perm(bytes, bytes, order));
    uint64_t first = vec_extract(packed, 0);
    memcpy(out, &first, sizeof first);
  }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  if (StartsWithShortLines(p, end)) return MaskCopy<Z14>::Run(line, p, end, out);
  return CopyBySearch(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
