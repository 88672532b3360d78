// The primitives of the POWER builds, VSX's, for POWER8 and later: the VSX build is compiled for
// POWER8, which every ppc64el processor is, and the POWER9 build, chosen where the processor has
// ISA 3.0, for POWER9, whose loads and stores of vectors keep their order on a little-endian
// processor where POWER8's swap their halves. In the build's namespace, as MaskCopy.h says.
#pragma once

#include <altivec.h>

#include <cstdint>
#include <cstring>

#include "copy/MaskCopy.h"
#include "copy/Tables.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

using Vector = __vector unsigned char;

struct Vsx {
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
  // The four comparisons merged into one vector, bit k of each byte from vector k's, then
  // transposed by vgbbd, which gathers bit k of each byte of a doubleword into its byte k: byte
  // 8d + k of the result is the mask of bytes 8d to 8d + 7 of vector k, which a permutation puts
  // in order.
  static Bits Mask(const Group& group, unsigned char c) {
    const Vector needle = vec_splats(c);
    const Vector odd = vec_splats(static_cast<unsigned char>(0xaa));
    const Vector twos = vec_splats(static_cast<unsigned char>(0xcc));
    const Vector order = {0, 8, 1, 9, 2, 10, 3, 11, 0, 8, 1, 9, 2, 10, 3, 11};
    auto equal = [&](int k) { return reinterpret_cast<Vector>(vec_cmpeq(group.v[k], needle)); };
    Vector low = vec_sel(equal(0), equal(1), odd);
    Vector high = vec_sel(equal(2), equal(3), odd);
    Vector bits = vec_gb(vec_sel(low, high, twos));
    auto mask = reinterpret_cast<__vector unsigned long long>(vec_perm(bits, bits, order));
    return mask[1];
  }
  static void Store(unsigned char* out, const Group& group) {
    vec_xst(group.v[0], 0, out);
    vec_xst(group.v[1], 16, out);
    vec_xst(group.v[2], 32, out);
    vec_xst(group.v[3], 48, out);
  }
  // The eight bytes permuted in the vector of the group that holds them, by the shuffle loaded
  // into both halves of the permutation, so that either half of the result holds them packed.
  static void Pack8(const Group& group, const unsigned char* /*p*/, unsigned at, unsigned keep,
                    unsigned char* out) {
    uint64_t shuffle;
    memcpy(&shuffle, Shuffles.index[keep], sizeof shuffle);
    auto order = reinterpret_cast<Vector>(vec_splats(static_cast<unsigned long long>(shuffle)));
    if (at % 16 != 0) order = vec_add(order, vec_splats(static_cast<unsigned char>(8)));
    const Vector& bytes = group.v[at / 16];
    uint64_t packed =
        reinterpret_cast<__vector unsigned long long>(vec_perm(bytes, bytes, order))[1];
    memcpy(out, &packed, sizeof packed);
  }
};

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
