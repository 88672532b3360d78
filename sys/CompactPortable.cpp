// The block copy in plain C++, eight bytes to a 64-bit word, for any processor of either byte
// order.
#include <cstring>

#include "CompactBlock.h"

namespace {

struct Portable {
  using Vector = uint64_t;  // Byte i of the group's eight is bits 8i to 8i + 7.
  static constexpr size_t Width = 8;
  static constexpr bool Packs = false;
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
  // The top bit of each byte of `a` that equals that of `b`: a byte of a ^ b is zero exactly
  // when adding 0x7f to its low seven bits leaves its top bit clear and its own is clear too.
  static Vector Equal(Vector a, Vector b) {
    uint64_t x = a ^ b;
    return ~(((x & Low7) + Low7) | x | Low7);
  }
  static Vector Or(Vector a, Vector b) { return a | b; }
  static bool Zero(Vector v) { return v == 0; }
  // A multiplication moves the top bit of byte i of each word to bit 56 + i.
  static uint64_t Bits(const Vector* v) {
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits |= ((v[i] >> 7) * 0x0102040810204080 >> 56) << (8 * i);
    return bits;
  }

 private:
  // The word with the byte at the lowest address in its low bits.
  static uint64_t InOrder(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(word);
#else
    return word;
#endif
  }
};

}  // namespace

unsigned char* CompactPortable(Line& line, const unsigned char* p, const unsigned char* end,
                               unsigned char* out) {
  return CompactBlock<Portable>(line, p, end, out);
}
