// The packing of the kept bytes of eight in plain C++, for the SSE2 build's Pack8, as SSE2 has
// no byte shuffle. x86 is little-endian: the byte at a word's lowest address is in its low bits.
// In the build's namespace, as MaskCopy.h says.
#pragma once

#include <cstdint>
#include <cstring>

#include "copy/Tables.h"

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

inline void PackWord(const unsigned char* p, unsigned keep, unsigned char* out) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  word &= Shifts.keep[keep];
  for (unsigned step = 0; step < 3; ++step) {
    uint64_t moving = word & Shifts.move[keep][step];
    word = (word ^ moving) | moving >> (8U << step);
  }
  memcpy(out, &word, sizeof word);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
