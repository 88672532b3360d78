// The portable build, in plain C++ for any processor of either byte order: a group in eight
// 64-bit words, byte i of a word's eight in bits 8i to 8i + 7.
#include <cstring>

#include "copy/Block.h"
#include "copy/Pack.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

struct Portable {
  struct Group {
    uint64_t word[8];
  };
  static constexpr uint64_t Ones = 0x0101010101010101;
  static constexpr uint64_t Low7 = 0x7f7f7f7f7f7f7f7f;

  static Group Load(const unsigned char* p) {
    Group group;
    for (size_t i = 0; i < 8; ++i) {
      memcpy(&group.word[i], p + 8 * i, 8);
      group.word[i] = InOrder(group.word[i]);
    }
    return group;
  }
  static uint64_t Mask(const Group& group, unsigned char c) {
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits |= Gather(Zero(group.word[i] ^ (Ones * c))) << (8 * i);
    return bits;
  }
  static void Store(unsigned char* out, const Group& group) {
    for (size_t i = 0; i < 8; ++i) {
      uint64_t word = InOrder(group.word[i]);
      memcpy(out + 8 * i, &word, 8);
    }
  }
  static void Pack8(const unsigned char* p, unsigned keep, unsigned char* out) {
    PackWord(p, keep, out);
  }

 private:
  // The top bit of each byte of `x` that is zero: adding 0x7f to a byte's low seven bits sets
  // its top bit unless they are all zero, and no byte carries into the next.
  static uint64_t Zero(uint64_t x) { return ~(((x & Low7) + Low7) | x) & ~Low7; }
  // The top bits of the bytes of `x`, byte i's as bit i: the multiplication moves the top bit of
  // byte i to bit 56 + i, and no two of its terms meet.
  static uint64_t Gather(uint64_t x) { return (x >> 7) * 0x0102040810204080 >> 56; }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return CopyWith<Portable>(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
