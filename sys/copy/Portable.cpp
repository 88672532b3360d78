// The portable build, for processors without a vector build, in plain C++: the C library's
// search where lines are long (Search.h); where they are short, its branches go each way at
// random and the calls cost more than what they do, so a block that begins with short lines is
// copied eight bytes at a time, with no branch on what they hold (Dense).
#include <cstdint>
#include <cstring>

#include "copy/ByteOrder.h"
#include "copy/Carry.h"
#include "copy/Copy.h"
#include "copy/Search.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// The packing of each word of the dense copy, for each mask of the bytes to drop of its eight
// (bit i for byte i). Each half of four bytes is packed to its own front in two steps, as PackWord
// packs eight in three: a kept byte moves down by as many places as bytes are dropped below it in
// its half, by one place at the first step and by two at the second. The first half then goes
// out, and the second just after the first half's kept bytes, so the halves need no third step.
// An entry is 32 bytes, so that it lies at the mask times 32, and each field at a small offset
// from there, which a processor that computes each address itself reaches from one register.
struct alignas(32) HalvesPacking {
  uint64_t stay = 0;                // The kept bytes that stay at the first step (which clears
                                    // the dropped ones).
  uint64_t move[2] = {};            // The bytes that move at the first step, and at the second.
  unsigned char firstHalfKept = 0;  // How many bytes the first half keeps.
  unsigned char kept = 0;           // How many the eight keep.
};

struct HalvesPackingTable {
  HalvesPacking of[256];
  constexpr HalvesPackingTable() : of() {
    for (unsigned drop = 0; drop < 256; ++drop) {
      HalvesPacking& packing = of[drop];
      for (unsigned half = 0; half < 2; ++half) {
        unsigned kept = 0;
        for (unsigned place = 0; place < 4; ++place) {
          unsigned byte = 4 * half + place;
          if ((drop >> byte & 1) != 0) continue;
          unsigned by = place - kept;
          uint64_t mask = uint64_t{0xff} << (8 * byte);
          (by & 1 ? packing.move[0] : packing.stay) |= mask;
          if ((by & 2) != 0) packing.move[1] |= mask >> (8 * (by & 1));
          ++kept;
        }
        if (half == 0) packing.firstHalfKept = static_cast<unsigned char>(kept);
        packing.kept = static_cast<unsigned char>(packing.kept + kept);
      }
    }
  }
};
constexpr HalvesPackingTable HalvesPackings;

// Stores the four low bytes of `bytes` at out, the lowest first (see Unaligned32).
// NOLINTNEXTLINE(readability-non-const-parameter): written through Unaligned32.
inline void StoreFour(unsigned char* out, uint64_t bytes) {
  reinterpret_cast<Unaligned32*>(out)->value = InOrder(static_cast<uint32_t>(bytes));
}

// The copy of a block a word at a time, by the vector builds' arithmetic (Dropped, Carry.h)
// on the bytes of a word where those work on the bits of a mask: a byte that is not a line feed
// is 0xff, a line feed 0x7f, and adding 1 at the first byte of each annotation line turns the
// bytes from there through its line feed into zeros and 0x80, the bytes to drop.
class Dense {
 public:
  explicit Dense(Line line)
      : lastTop_(line == Line::Start ? 0x7f : 0xff), inside_(line == Line::Annotation ? 1 : 0) {}

  unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                      unsigned char* out) {
    // The whole words, four at a time, which the processor overlaps, then what is left, cut by
    // the block's end: past it, no byte is a line feed, so that a line open there carries out,
    // and none is an "@" or kept.
    const unsigned char* whole = p + static_cast<size_t>(end - p) / WordSize * WordSize;
    constexpr uint64_t All = ~uint64_t{0};
    for (; static_cast<size_t>(whole - p) >= 4 * WordSize; p += 4 * WordSize) {
      out = Step(p, All, out);
      out = Step(p + WordSize, All, out);
      out = Step(p + 2 * WordSize, All, out);
      out = Step(p + 3 * WordSize, All, out);
    }
    for (; p != whole; p += WordSize) out = Step(p, All, out);
    auto left = static_cast<unsigned>(end - p);
    if (left != 0) out = Step(p, (uint64_t{1} << 8 * left) - 1, out);
    line = inside_ != 0 ? Line::Annotation : end[-1] == '\n' ? Line::Start : Line::Kept;
    return out;
  }

 private:
  unsigned char* Step(const unsigned char* p, uint64_t valid, unsigned char* out) {
    uint64_t word = LoadWord(p);
    uint64_t low = word & Low7;
    uint64_t others = Differs(word, low, '\n') | Low7 | ~valid;
    // In each byte, the byte before it as `others` has it: the top bit is clear where the byte
    // begins a line. Its low seven bits are set in every byte, so that the complement below
    // holds top bits alone: those of each "@" that begins a line.
    uint64_t before = others << 8 | lastTop_;
    uint64_t starts = ~(Differs(word, low, '@') | before | ~valid) >> 7;
    lastTop_ = others >> 56;
    // 0xff in each byte that the carries changed, and past the block's end; 0 in the others.
    uint64_t dropped = Dropped(others, starts, inside_) | ~valid;
    // The top bit of byte i to bit i: each lands on a bit of its own in the top byte, and the
    // other products below it each on a bit of its own.
    auto drop = static_cast<unsigned>(((dropped & High) * 0x0002040810204081) >> 56);
    const HalvesPacking& packing = HalvesPackings.of[drop];
    word = (word & packing.stay) | (word & packing.move[0]) >> 8;
    // A byte that moves at the second step leaves a copy behind, past its half's kept bytes,
    // which the next store writes over.
    word |= (word & packing.move[1]) >> 16;
    StoreFour(out, word);
    StoreFour(out + packing.firstHalfKept, word >> 32);
    return out + packing.kept;
  }

  uint64_t lastTop_;  // The top byte of `others` of the word before: 0x7f after a line feed.
  uint64_t inside_;   // 1 where the word begins inside an annotation line, else 0.
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  if (StartsWithShortLines(p, end)) return Dense(line).Copy(line, p, end, out);
  return CopyBySearch(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
