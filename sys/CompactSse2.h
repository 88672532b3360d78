// The SSE2 half of the block copy, which every x86-64 processor has.
#pragma once

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>

namespace {  // NOLINT(cert-dcl59-cpp): see CompactBlock.h

// Groups of `Bytes` bytes in vectors of 16.
template <size_t Bytes>
struct Sse {
  using Vector = __m128i;
  static constexpr bool WideCompare = false;
  static constexpr bool FindsFirst = false;
  static constexpr size_t Width = 16;
  static constexpr size_t GroupBytes = Bytes;
  static constexpr size_t Vectors = GroupBytes / Width;
  static constexpr bool Packs = false;        // SSE2 has no byte shuffle.
  static constexpr bool GroupsDense = false;  // By group a dense listing costs more.
  // Held in a register from then on: the compiler would make it anew in every loop.
  static Vector Repeat(unsigned char byte) {
    Vector v = _mm_set1_epi8(static_cast<char>(byte));
    asm("" : "+x"(v));
    return v;
  }
  static Vector Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  // Whether Find finds any: a test of the comparisons together costs as much, and the
  // compiler keeps what Find found for the copy to use.
  static bool Has(const Vector* v, Vector needle) { return Find(v, needle) != 0; }
  static uint64_t Find(const Vector* v, Vector needle) {
    uint64_t bits = 0;
    for (size_t i = 0; i < Vectors; ++i) {
      uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], needle)));
      bits |= static_cast<uint64_t>(found) << (16 * i);
    }
    return bits;
  }
};

// Two vectors a group: with three, packing the bytes of groups with many lines in 64-bit words
// (without SSSE3) costs more than the larger groups save.
using Sse2 = Sse<32>;

#if defined(__SSSE3__)
// The packing of eight bytes by a byte shuffle, for the builds with SSSE3 (AVX2's among them).
inline void ShuffleEight(const unsigned char* p, const unsigned char* index, unsigned char* out) {
  __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(index));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
}
#endif

}  // namespace
