// The SSE2 half of the block copy, which every x86-64 processor has.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {  // NOLINT(cert-dcl59-cpp): see CompactBlock.h

struct Sse2 {
  using Vector = __m128i;
  static constexpr size_t Width = 16;
  static constexpr bool Packs = false;  // SSE2 has no byte shuffle.
  static Vector Repeat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static bool Zero(Vector v) { return _mm_movemask_epi8(v) == 0; }
  static uint64_t Bits(const Vector* v) {
    uint64_t bits = 0;
    for (size_t i = 0; i < 4; ++i) {
      bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v[i]))) << (16 * i);
    }
    return bits;
  }
};

}  // namespace
