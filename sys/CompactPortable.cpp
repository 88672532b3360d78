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
  // The first word that holds a match, the others left unsearched, by the top bits of
  // (x - Ones) & ~x: exact for the word's lowest zero byte; above it, a byte 0x01 that the
  // borrow turns to 0xff comes out set too, which FindFirst allows.
  static uint64_t FindFirst(const Vector* v, Vector needle) {
    for (size_t i = 0; i < Vectors; ++i) {
      uint64_t x = v[i] ^ needle;
      uint64_t first = (x - Ones) & ~x & ~Low7;
      if (first != 0) return Gather(first) << (8 * i);
    }
    return 0;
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
