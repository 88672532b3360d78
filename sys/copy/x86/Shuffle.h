// The packing of the kept bytes of eight by SSSE3's byte shuffle, for the builds compiled with it
// (AVX2's among them). In the build's namespace, as MaskCopy.h says.
#pragma once

#include <tmmintrin.h>

#include "copy/Tables.h"

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

inline void PackByShuffle(const unsigned char* p, unsigned keep, unsigned char* out) {
  __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Shuffles.index[keep]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
