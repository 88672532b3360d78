// The primitives of the x86 builds but AVX-512's, on a group held in as many vectors as it
// takes: `Vector` names their type (of 16 or 32 bytes), loads and stores one at any address and
// gives the mask of one vector's bytes that equal a byte, `Pack` the packing of eight bytes
// (Pack.h). In the build's namespace, as MaskCopy.h says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "copy/MaskCopy.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

template <class Vector, void (*Pack)(const unsigned char*, unsigned, unsigned char*)>
struct Lanes {
  using Bits = Word;
  static constexpr bool CompressesGroups = false;
  // No branch on a group kept whole: in source text it goes each way at random, and in the
  // tool's loop its mispredictions cost more than the stores that it saves.
  static constexpr bool BranchesOnWholeGroups = false;
  static constexpr size_t Width = sizeof(typename Vector::Type);
  static constexpr size_t Count = 8 * sizeof(Bits) / Width;
  struct Group {
    typename Vector::Type v[Count];
  };

  // A vector is loaded and stored unaligned, by the instructions for it.
  static Group Load(const unsigned char* p) {
    Group group;
    for (size_t i = 0; i < Count; ++i) group.v[i] = Vector::Load(p + Width * i);
    return group;
  }
  static Bits Mask(const Group& group, unsigned char c) {
    Bits bits = 0;
    for (size_t i = 0; i < Count; ++i) {
      bits |= static_cast<Bits>(Vector::Mask(group.v[i], c)) << (Width * i);
    }
    return bits;
  }
  static void Store(unsigned char* out, const Group& group) {
    for (size_t i = 0; i < Count; ++i) Vector::Store(out + Width * i, group.v[i]);
  }
  static void Pack8(const Group& /*group*/, const unsigned char* p, unsigned at, unsigned keep,
                    unsigned char* out) {
    Pack(p + at, keep, out);
  }
};

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
