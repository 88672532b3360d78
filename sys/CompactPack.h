// The packing of the kept bytes of eight, for the builds' Pack8: by a byte shuffle where the
// processor has one, in plain C++ where it has none.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace {  // NOLINT(cert-dcl59-cpp): internal linkage, as in CompactBlock.h

// For each mask of the bytes to keep of 8, where they are: the shuffle that packs them to the
// front of 8 bytes.
struct ShuffleTable {
  unsigned char index[256][8];
  constexpr ShuffleTable() : index() {
    for (unsigned keep = 0; keep < 256; ++keep) {
      unsigned n = 0;
      for (unsigned b = 0; b < 8; ++b) {
        if ((keep >> b & 1) != 0) index[keep][n++] = static_cast<unsigned char>(b);
      }
    }
  }
};
alignas(64) constexpr ShuffleTable shuffleTable;

#if defined(__SSSE3__)
// The packing by SSSE3's byte shuffle, for the builds compiled with it (AVX2's among them).
inline void PackByShuffle(const unsigned char* p, unsigned keep, unsigned char* out) {
  __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shuffleTable.index[keep]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
}
#endif

// The same packing done on a 64-bit word, byte i of the eight in bits 8i to 8i + 7: each kept
// byte moves down by as many places as bytes are dropped below it, in three steps of 1, 2 and 4
// places, the lower steps first, so that no byte lands on one still in place. For each mask, the
// kept bytes and those that move at each step.
struct ShiftTable {
  uint64_t keep[256];
  uint64_t move[256][3];
  constexpr ShiftTable() : keep(), move() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned at[8] = {};
      unsigned by[8] = {};
      unsigned n = 0;
      for (unsigned b = 0; b < 8; ++b) {
        if ((mask >> b & 1) == 0) continue;
        keep[mask] |= uint64_t{0xff} << (8 * b);
        at[n] = b;
        by[n] = b - n;
        ++n;
      }
      for (unsigned step = 0; step < 3; ++step) {
        for (unsigned j = 0; j < n; ++j) {
          if ((by[j] >> step & 1) == 0) continue;
          move[mask][step] |= uint64_t{0xff} << (8 * at[j]);
          at[j] -= 1U << step;
        }
      }
    }
  }
};
alignas(64) constexpr ShiftTable shiftTable;

// The word with the byte at the lowest address in its low bits, either way.
inline uint64_t InOrder(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap64(word);
#else
  return word;
#endif
}

// The packing in plain C++, for processors without a byte shuffle.
inline void PackWord(const unsigned char* p, unsigned keep, unsigned char* out) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  word = InOrder(word) & shiftTable.keep[keep];
  for (unsigned step = 0; step < 3; ++step) {
    uint64_t moving = word & shiftTable.move[keep][step];
    word = (word ^ moving) | moving >> (8U << step);
  }
  word = InOrder(word);
  memcpy(out, &word, sizeof word);
}

}  // namespace
