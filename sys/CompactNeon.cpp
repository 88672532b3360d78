// Advanced SIMD, which every aarch64 processor has.
#include "CompactBlock.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace {

struct Neon {
  // A whole group in four vectors, loaded apart: byte 4i + k of the group is byte i of vector k.
  // The masks then come from the comparisons in a few shifts and inserts, in the bytes' order.
  using Vector = uint8x16x4_t;
  static constexpr bool WideCompare = false;
  static constexpr bool FindsFirst = false;
  static constexpr size_t Width = 64;
  static constexpr size_t GroupBytes = 64;
  static constexpr bool Packs = true;
  static constexpr bool GroupsDense = false;  // By group a dense listing costs more.
  // Held in a register from then on: the compiler would make it anew in every loop.
  static uint8x16_t Repeat(unsigned char byte) {
    uint8x16_t v = vdupq_n_u8(byte);
    asm("" : "+w"(v));
    return v;
  }
  static Vector Load(const unsigned char* p) { return vld4q_u8(p); }
  static void Store(unsigned char* p, const Vector& v) { vst4q_u8(p, v); }
  // Whether Find finds any: no test costs less, and the compiler keeps what it found for Find.
  static bool Has(const Vector* v, uint8x16_t needle) { return Find(v, needle) != 0; }
  static uint64_t Find(const Vector* v, uint8x16_t needle) {
    // The top half of each byte copied to its bottom half, the narrowing of each pair of bytes
    // shifted by four keeps the top half of the first and the bottom half of the second: the
    // bit of byte i lands in bit i.
    uint8x16_t bits = Gathered(*v, needle);
    bits = vsriq_n_u8(bits, bits, 4);
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(bits), 4)), 0);
  }
  static void Shuffle8(const unsigned char* p, const unsigned char* index, unsigned char* out) {
    vst1_u8(out, vtbl1_u8(vld1_u8(p), vld1_u8(index)));
  }

 private:
  // Byte i of the result has in bits 4 + k whether byte 4i + k of the group equals the needle's.
  static uint8x16_t Gathered(const Vector& v, uint8x16_t needle) {
    uint8x16_t low = vsriq_n_u8(vceqq_u8(v.val[1], needle), vceqq_u8(v.val[0], needle), 1);
    uint8x16_t high = vsriq_n_u8(vceqq_u8(v.val[3], needle), vceqq_u8(v.val[2], needle), 1);
    return vsriq_n_u8(high, low, 2);
  }
};

}  // namespace

unsigned char* CompactNeon(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Neon>(line, p, end, out);
}
#endif
