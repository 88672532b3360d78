// The tables of the copy that the builds look up, defined once for the whole binary (Tables.cpp).
// A table that only one build's own arithmetic uses is that build's, in its file: the portable
// build's packing of halves (Portable.cpp).
#pragma once

#include <cstdint>

namespace quillarn::copy {

// For each mask of the bytes to keep of 8 (bit i for byte i), how many they are.
struct KeptCountTable {
  unsigned char of[256];
  constexpr KeptCountTable() : of() {
    for (unsigned keep = 0; keep < 256; ++keep) {
      for (unsigned b = 0; b < 8; ++b) of[keep] += (keep >> b) & 1;
    }
  }
};

// For each mask of the bytes to keep of 8, where they are: the byte shuffle that packs them to
// the front of 8 bytes.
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

// The same packing on a 64-bit word, byte i of the eight in bits 8i to 8i + 7: each kept byte
// moves down by as many places as bytes are dropped below it, in three steps of 1, 2 and 4
// places, the lower steps first, so that no byte lands on one still in place. For each mask, the
// kept bytes, and those that move at each step.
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

extern const KeptCountTable KeptCounts;
extern const ShuffleTable Shuffles;
extern const ShiftTable Shifts;

}  // namespace quillarn::copy
