// The packing of the kept bytes of eight in plain C++, for the builds' Pack8 on processors
// without a byte shuffle, on either byte order. In the build's namespace, as MaskCopy.h says.
#pragma once

#include <cstdint>
#include <cstring>

#include "copy/Tables.h"

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

// Whether the processor keeps the byte at a word's lowest address in the word's high bits.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool BigEndian = true;
#else
constexpr bool BigEndian = false;
#endif

// The word with the byte at the lowest address in its low bits, either way.
inline uint64_t InOrder(uint64_t word) { return BigEndian ? __builtin_bswap64(word) : word; }
inline uint32_t InOrder(uint32_t word) { return BigEndian ? __builtin_bswap32(word) : word; }

// The packing in plain C++, for processors without a byte shuffle.
inline void PackWord(const unsigned char* p, unsigned keep, unsigned char* out) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  word = InOrder(word) & Shifts.keep[keep];
  for (unsigned step = 0; step < 3; ++step) {
    uint64_t moving = word & Shifts.move[keep][step];
    word = (word ^ moving) | moving >> (8U << step);
  }
  word = InOrder(word);
  memcpy(out, &word, sizeof word);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
