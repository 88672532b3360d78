// The primitives of the SSE2 build, which every x86-64 processor has: a group in four vectors of
// 16 bytes, and the packing in plain C++, as SSE2 has no byte shuffle. The SSSE3 build shares
// them. In the build's namespace, as Block.h says.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "copy/Block.h"
#include "copy/Pack.h"

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

struct Sse2 {
  using Bits = Word;
  static constexpr bool CompressesGroups = false;
  static constexpr size_t Vectors = sizeof(Bits) / 2;  // Of 16 bytes each.
  struct Group {
    __m128i v[Vectors];
  };
  static Group Load(const unsigned char* p) {
    Group group;
    for (size_t i = 0; i < Vectors; ++i) {
      group.v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    }
    return group;
  }
  static Bits Mask(const Group& group, unsigned char c) {
    __m128i needle = _mm_set1_epi8(static_cast<char>(c));
    Bits bits = 0;
    for (size_t i = 0; i < Vectors; ++i) {
      auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(group.v[i], needle)));
      bits |= static_cast<Bits>(found) << (16 * i);
    }
    return bits;
  }
  static void Store(unsigned char* out, const Group& group) {
    for (size_t i = 0; i < Vectors; ++i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), group.v[i]);
  }
  static void Pack8(const unsigned char* p, unsigned keep, unsigned char* out) {
    PackWord(p, keep, out);
  }
};

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
