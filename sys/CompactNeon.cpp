// Advanced SIMD, which every aarch64 processor has.
#include "CompactBlock.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace {

struct Neon {
  using Vector = uint8x16_t;
  static constexpr bool WideCompare = false;
  static constexpr bool FindsFirst = false;
  static constexpr size_t Width = 16;
  static constexpr size_t GroupBytes = 64;
  static constexpr bool Packs = true;
  // Held in a register from then on: the compiler would make it anew in every loop.
  static Vector Repeat(unsigned char byte) {
    Vector v = vdupq_n_u8(byte);
    asm("" : "+w"(v));
    return v;
  }
  static Vector Load(const unsigned char* p) { return vld1q_u8(p); }
  static void Store(unsigned char* p, Vector v) { vst1q_u8(p, v); }
  static bool Has(const Vector* v, Vector needle) {
    uint8x16_t any = vorrq_u8(vorrq_u8(vceqq_u8(v[0], needle), vceqq_u8(v[1], needle)),
                              vorrq_u8(vceqq_u8(v[2], needle), vceqq_u8(v[3], needle)));
    return Any(any);
  }
  static uint64_t Find(const Vector* v, Vector needle) {
    uint8x16_t found[4];
    for (size_t i = 0; i < 4; ++i) found[i] = vceqq_u8(v[i], needle);
    return Bits(found);
  }
  // Of bytes all ones or zero: whether any is set, from half of each byte narrowed into 64 bits.
  static bool Any(uint8x16_t found) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(found), 4)), 0) != 0;
  }
  // Of bytes all ones or zero: each keeps the bit of its place among eight, and three pairwise
  // additions gather them.
  static uint64_t Bits(const uint8x16_t* found) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t low = vpaddq_u8(vandq_u8(found[0], weights), vandq_u8(found[1], weights));
    uint8x16_t high = vpaddq_u8(vandq_u8(found[2], weights), vandq_u8(found[3], weights));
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
