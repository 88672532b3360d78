// Advanced SIMD, which every aarch64 processor has.
#include "CompactBlock.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace {

struct Neon {
  using Vector = uint8x16_t;
  static constexpr size_t Width = 16;
  static constexpr bool Packs = true;
  static Vector Repeat(unsigned char byte) { return vdupq_n_u8(byte); }
  static Vector Load(const unsigned char* p) { return vld1q_u8(p); }
  static void Store(unsigned char* p, Vector v) { vst1q_u8(p, v); }
  static Vector Equal(Vector a, Vector b) { return vceqq_u8(a, b); }
  static Vector Or(Vector a, Vector b) { return vorrq_u8(a, b); }
  static bool Zero(Vector v) { return vmaxvq_u8(v) == 0; }
  // Each byte keeps the bit of its place in its eight, and three pairwise additions gather them.
  static uint64_t Bits(const Vector* v) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t low = vpaddq_u8(vandq_u8(v[0], weights), vandq_u8(v[1], weights));
    uint8x16_t high = vpaddq_u8(vandq_u8(v[2], weights), vandq_u8(v[3], weights));
    uint8x16_t both = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(both, both)), 0);
  }
  static void Shuffle8(const unsigned char* p, const unsigned char* index, unsigned char* out) {
    vst1_u8(out, vtbl1_u8(vld1_u8(p), vld1_u8(index)));
  }
};

}  // namespace

unsigned char* CompactNeon(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Neon>(line, p, end, out);
}
#endif
