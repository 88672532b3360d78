// The block copy in plain C++, eight bytes to a 64-bit word, for any processor of either byte
// order.
#include <cstring>

#include "CompactBlock.h"

namespace {

struct Portable {
  using Vector = uint64_t;  // Byte i of the group's eight is bits 8i to 8i + 7.
  static constexpr bool WideCompare = false;
  static constexpr bool FindsFirst = true;
  static constexpr size_t Width = 8;
  static constexpr size_t GroupBytes = 32;  // Eight words would not stay in registers.
  static constexpr size_t Vectors = GroupBytes / Width;
  static constexpr bool Packs = false;
  static constexpr bool GroupsDense = false;  // By group a dense listing costs more.
  static constexpr uint64_t Ones = 0x0101010101010101;
  static constexpr uint64_t Low7 = 0x7f7f7f7f7f7f7f7f;

  static Vector Repeat(unsigned char byte) { return Ones * byte; }
  static Vector Load(const unsigned char* p) {
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return InOrder(word);
  }
  static void Store(unsigned char* p, Vector v) {
    uint64_t word = InOrder(v);
    memcpy(p, &word, sizeof word);
  }
  // Whether a byte of `v` equals `needle`'s, which is below 0x80, by the top bits of
  // (x - Ones) ^ x, where x = v ^ needle. Where x has a zero byte, the lowest one becomes 0xff
  // in x - Ones. Where x has none, nothing borrows from the byte above, and a byte's top bit
  // changes only where the byte is 0x80: where v holds 0x80 ^ needle (0xc0 for "@", which UTF-8
  // never uses). So the answer may be a wrong yes for that byte only, and Find then finds
  // nothing.
  static bool Has(const Vector* v, Vector needle) {
    uint64_t any = 0;
    for (size_t i = 0; i < Vectors; ++i) any |= Changed(v[i] ^ needle);
    return (any & ~Low7) != 0;
  }
  // Only the words that pass the test of Has are worked out, few of them: a byte of x is zero
  // exactly when adding 0x7f to its low seven bits leaves its top bit clear and its own top bit
  // is clear too, and a multiplication then moves the top bit of byte i of the word to bit
  // 56 + i.
  static uint64_t Find(const Vector* v, Vector needle) {
    uint64_t bits = 0;
    for (size_t i = 0; i < Vectors; ++i) {
      uint64_t x = v[i] ^ needle;
      if (MayBeZero(x)) bits |= Gather(Zero(x)) << (8 * i);
    }
    return bits;
  }
  // The first word at `p` that holds a match, the others neither loaded nor searched: a word
  // that passes the test of Has, then the top bits of (x - Ones) & ~x, which is also
  // (x - Ones) & ((x - Ones) ^ x): exact for the word's lowest zero byte (above it, a byte 0x01
  // that the borrow turns to 0xff comes out set too). The bit of that byte alone.
  static uint64_t FindFirst(const unsigned char* p, Vector needle) {
    for (size_t i = 0; i < Vectors; ++i) {
      uint64_t x = Load(p + 8 * i) ^ needle;
      uint64_t less = x - Ones;
      uint64_t changed = less ^ x;
      if ((changed & ~Low7) == 0) continue;
      uint64_t first = less & changed & ~Low7;
      if (first != 0) return uint64_t{1} << (8 * i + FirstBit(first) / 8);
    }
    return 0;
  }
  // The offset of the first byte of the group `v` at `p` that equals `needle`'s and comes after
  // the byte `before`, or GroupBytes where none does: in each word that passes the test of Has,
  // each match in turn, found from the exact mask of its word alone.
  static size_t FirstAfter(const Vector* v, Vector needle, const unsigned char* p,
                           unsigned char before) {
    // Unrolled, or the compiler would keep the words in memory to loop over them.
#pragma GCC unroll 8
    for (size_t i = 0; i < Vectors; ++i) {
      uint64_t x = v[i] ^ needle;
      if (!MayBeZero(x)) continue;
      for (uint64_t zero = Zero(x); zero != 0; zero &= zero - 1) {
        size_t at = 8 * i + FirstBit(zero) / 8;
        // For at = 0 that byte is in the group before (see CopyKept).
        if (*(p + at - 1) == before) return at;
      }
    }
    return GroupBytes;
  }

 private:
  // The bits of `x` that change when Ones is subtracted from it.
  static uint64_t Changed(uint64_t x) { return (x - Ones) ^ x; }
  // Whether `x` may have a zero byte, by the test of Has.
  static bool MayBeZero(uint64_t x) { return (Changed(x) & ~Low7) != 0; }
  // The top bit of each byte of `x` that is zero.
  static uint64_t Zero(uint64_t x) { return ~(((x & Low7) + Low7) | x) & ~Low7; }
  // The top bits of the bytes of `x`, byte i's as bit i.
  static uint64_t Gather(uint64_t x) { return (x >> 7) * 0x0102040810204080 >> 56; }
};

}  // namespace

unsigned char* CompactPortable(Line& line, const unsigned char* p, const unsigned char* end,
                               unsigned char* out) {
  return CompactBlock<Portable>(line, p, end, out);
}
