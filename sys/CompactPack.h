// The packing of the kept bytes of eight, for the builds' Pack8: by a byte shuffle where the
// processor has one, in plain C++ where it has none.
#pragma once

#include <cstdint>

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

// Each byte is stored at the next place, which moves on only past a kept byte.
inline void PackBytes(const unsigned char* p, unsigned keep, unsigned char* out) {
  unsigned n = 0;
  for (unsigned b = 0; b < 8; ++b) {
    out[n] = p[b];
    n += keep >> b & 1;
  }
}

}  // namespace
