// The portable build, for processors without a vector build, in plain C++: the C library's
// search where lines are long (Search.h); where they are short, its branches go each way at
// random and the calls cost more than what they do, so a block that begins with short lines is
// copied eight bytes at a time, with no branch on what they hold (Dense).
#include <cstdint>
#include <cstring>

#include "copy/Copy.h"
#include "copy/Pack.h"
#include "copy/Search.h"
#include "copy/Tables.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// The copy of a block a word at a time, by the vector builds' arithmetic (see Keep in MaskCopy.h)
// on the bytes of a word where those work on the bits of a mask: a byte that is not a line feed
// is 0xff, a line feed 0x7f, and adding 1 at the first byte of each annotation line turns the
// bytes from there through its line feed into zeros and 0x80, the bytes to drop. The kept bytes
// of each word are packed as PackWord does it.
class Dense {
 public:
  explicit Dense(Line line)
      : lastFeed_(line == Line::Start ? 0x80 : 0), inside_(line == Line::Annotation ? 1 : 0) {}

  unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                      unsigned char* out) {
    // The whole words, then the last, which may be cut by the block's end: past it, no byte is
    // a line feed, so that a line open there carries out, and none is an "@" or kept.
    const unsigned char* last = p + (static_cast<size_t>(end - p) - 1) / WordSize * WordSize;
    for (; p != last; p += WordSize) out = Step(p, ~uint64_t{0}, out);
    auto left = static_cast<unsigned>(end - p);
    out = Step(p, left < WordSize ? (uint64_t{1} << 8 * left) - 1 : ~uint64_t{0}, out);
    line = inside_ != 0 ? Line::Annotation : end[-1] == '\n' ? Line::Start : Line::Kept;
    return out;
  }

 private:
  unsigned char* Step(const unsigned char* p, uint64_t valid, unsigned char* out) {
    uint64_t word = LoadWord(p);
    uint64_t low = word & Low7;
    uint64_t others = Differs(word, low, '\n') | Low7 | ~valid;
    uint64_t feeds = ~others;  // 0x80 in each line feed.
    uint64_t lineStarts = feeds << 8 | lastFeed_;
    uint64_t marks = High & ~Differs(word, low, '@') & valid;
    uint64_t starts = (marks & lineStarts) >> 7 | inside_;
    uint64_t sum;
    inside_ = __builtin_add_overflow(others, starts, &sum) ? 1 : 0;
    lastFeed_ = feeds >> 56;
    uint64_t kept = ~(sum ^ others) & valid;
    // The top bit of byte i to bit i: each lands on a bit of its own in the top byte, and the
    // other products below it each on a bit of its own.
    auto keep = static_cast<unsigned>(((kept & High) * 0x0002040810204081) >> 56);
    // The packing of PackWord (Pack.h), on the word as it is.
    word &= kept;
    for (unsigned step = 0; step < 3; ++step) {
      uint64_t moving = word & Shifts.move[keep][step];
      word = (word ^ moving) | moving >> (8U << step);
    }
    word = InOrder(word);
    memcpy(out, &word, sizeof word);
    return out + KeptCounts.of[keep];
  }

  uint64_t lastFeed_;  // 0x80 where the byte before the word is a line feed, else 0.
  uint64_t inside_;    // 1 where the word begins inside an annotation line, else 0.
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  if (StartsWithShortLines(p, end)) return Dense(line).Copy(line, p, end, out);
  return CopyBySearch(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
