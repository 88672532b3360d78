// The NEON build: Advanced SIMD, which every aarch64 processor has and most 32-bit Arm ones do;
// on those, its file alone is compiled with NEON, and it is chosen where the kernel says so.
#include <arm_neon.h>

#include "copy/MaskCopy.h"
#include "copy/Tables.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// A group in four vectors, loaded apart: byte 4i + k of the group is byte i of vector k. The
// mask then comes from the comparisons by a few shifts and inserts, in the bytes' order, where
// NEON has no instruction that gathers one bit a byte: byte i of the inserts' result has in bit
// 4 + k whether byte 4i + k of the group is the one sought; then its top half is copied to its
// bottom half, and the narrowing of each pair of bytes shifted by four keeps the top half of the
// first and the bottom half of the second: the bit of byte i lands in bit i. The mask is of 64
// bits on a 32-bit processor too: one of its word, over 64-bit vectors, took more instructions.
struct Neon {
  using Bits = uint64_t;
  static constexpr bool CompressesGroups = false;
  // The branch on a group kept whole, which takes the fewest instructions on source text.
  static constexpr bool BranchesOnWholeGroups = true;
  using Group = uint8x16x4_t;
  static Group Load(const unsigned char* p) { return vld4q_u8(p); }
  static Bits Mask(const Group& group, unsigned char c) {
    uint8x16_t needle = vdupq_n_u8(c);
    uint8x16_t low = vsriq_n_u8(vceqq_u8(group.val[1], needle), vceqq_u8(group.val[0], needle), 1);
    uint8x16_t high = vsriq_n_u8(vceqq_u8(group.val[3], needle), vceqq_u8(group.val[2], needle), 1);
    uint8x16_t bits = vsriq_n_u8(high, low, 2);
    bits = vsriq_n_u8(bits, bits, 4);
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(bits), 4)), 0);
  }
  static void Store(unsigned char* out, const Group& group) { vst4q_u8(out, group); }
  static void Pack8(const Group& /*group*/, const unsigned char* p, unsigned at, unsigned keep,
                    unsigned char* out) {
    vst1_u8(out, vtbl1_u8(vld1_u8(p + at), vld1_u8(Shuffles.index[keep])));
  }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Neon>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
