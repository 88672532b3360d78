// The vectors of 16 bytes that every x86-64 processor has, for the SSE2 and SSSE3 builds. In the
// build's namespace, as MaskCopy.h says.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "copy/MaskCopy.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

struct Sse2Vector {
  using Type = __m128i;
  static Type Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const Type*>(p));
  }
  static void Store(unsigned char* out, Type v) {
    _mm_storeu_si128(reinterpret_cast<Type*>(out), v);
  }
  // Bit i set where byte i of `v` is `c`.
  static uint32_t Mask(Type v, unsigned char c) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
  }
};

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
