// The portable build, for processors without a vector build, in plain C++. Where lines are long,
// a copy by the C library's memchr and memcpy, which each C library tunes for its processor: it
// looks only for the bytes that decide something, in kept lines the next "@" (only one that
// begins a line ends the run of kept lines, which then goes out in one memcpy), in an annotation
// line its line feed. Where lines are short, the branches of that search go each way at random
// and the calls cost more than what they do: a block that begins with short lines is copied
// eight bytes at a time, with no branch on what they hold (Dense).
#include <cstdint>
#include <cstring>

#include "copy/Copy.h"
#include "copy/Pack.h"
#include "copy/Tables.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// Words of eight bytes, with the byte at the lowest address in the low bits on either byte order
// (InOrder, Pack.h), so that a carry runs from a byte to the next. A 32-bit processor takes two
// instructions or more for most steps on them: there, the C library's way is taken throughout.
constexpr bool WordsAtATime = sizeof(size_t) >= 8;
constexpr size_t Word = 8;
constexpr uint64_t Ones = 0x0101010101010101;
constexpr uint64_t Low7 = 0x7f * Ones;
constexpr uint64_t High = 0x80 * Ones;

// A word at an address that is a multiple of its size, which some processors need to load it in
// one instruction.
uint64_t LoadWord(const unsigned char* p) {
  uint64_t word;
  memcpy(&word, __builtin_assume_aligned(p, Word), sizeof word);
  return InOrder(word);
}

// The top bit of each byte of `word` that is not `c`, given `low`, the low seven bits of each of
// its bytes (word & Low7): those that differ from c's, plus 0x7f, carry into the top bit and never
// past it. The other bits are left as they fall.
uint64_t Differs(uint64_t word, uint64_t low, unsigned char c) {
  return ((low ^ (c * Ones)) + Low7) | word;
}

// Where lines are short, a call costs more than the search or the copy it makes: so where no
// block of short lines is copied a word at a time, Find looks at this many bytes itself before it
// calls memchr; and a run of kept bytes up to Small long goes out in words. The bytes they read
// and write past the block's end and the output's lie in the padding, and decide nothing.
constexpr ptrdiff_t Near = WordsAtATime ? 0 : 8;
constexpr size_t Small = 16;
static_assert(Near <= static_cast<ptrdiff_t>(Padding) && Small <= Padding,
              "what is read past a block and written past its output lies in the padding");

// The first `c` in [p, end), or null.
const unsigned char* Find(const unsigned char* p, const unsigned char* end, unsigned char c) {
  for (ptrdiff_t i = 0; i < Near; ++i) {
    if (p[i] == c) return p + i < end ? p + i : nullptr;
  }
  if (end - p <= Near) return nullptr;
  p += Near;
  return static_cast<const unsigned char*>(memchr(p, c, static_cast<size_t>(end - p)));
}

// Appends the `size` bytes at p to `out`.
unsigned char* Append(unsigned char* out, const unsigned char* p, size_t size) {
  if (size <= Small) {
    for (size_t i = 0; i < size; i += Word) memcpy(out + i, p + i, Word);
  } else {
    memcpy(out, p, size);
  }
  return out + size;
}

// The bytes at the start of a block looked at to choose the way, and the line feeds among them
// from which its lines count as short. A block at an address that is no multiple of a word takes
// the C library's way.
constexpr size_t Probe = 32;
constexpr unsigned ShortLines = 4;
static_assert(Probe / Word <= 0xff, "the count of each byte fits in it");

bool StartsWithShortLines(const unsigned char* p, const unsigned char* end) {
  if (!WordsAtATime || reinterpret_cast<uintptr_t>(p) % Word != 0 ||
      static_cast<size_t>(end - p) < Probe) {
    return false;
  }
  uint64_t feeds = 0;  // In each byte, how many line feeds were at its place in a word.
  for (size_t i = 0; i < Probe; i += Word) {
    uint64_t word = LoadWord(p + i);
    feeds += (High & ~Differs(word, word & Low7, '\n')) >> 7;
  }
  return (feeds * Ones) >> 56 >= ShortLines;
}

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
    const unsigned char* last = p + (static_cast<size_t>(end - p) - 1) / Word * Word;
    for (; p != last; p += Word) out = Step(p, ~uint64_t{0}, out);
    auto left = static_cast<unsigned>(end - p);
    out = Step(p, left < Word ? (uint64_t{1} << 8 * left) - 1 : ~uint64_t{0}, out);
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
  // In an annotation line, the search for its line feed begins at `from`: the block's first
  // byte, or the byte after the line's "@".
  bool annotation = line == Line::Annotation || (line == Line::Start && *p == '@');
  const unsigned char* from = p;
  for (;;) {
    if (annotation) {
      const unsigned char* feed = Find(from, end, '\n');
      if (feed == nullptr) {
        line = Line::Annotation;
        return out;
      }
      p = feed + 1;
      if (p == end) {
        line = Line::Start;
        return out;
      }
      from = p + 1;
      if (*p == '@') continue;
    }
    // The byte at p is kept: it begins its line, or a byte before it in the line was kept. So
    // the next annotation line begins at an "@" after it, just after a line feed.
    const unsigned char* mark = p + 1;
    while ((mark = Find(mark, end, '@')) != nullptr && mark[-1] != '\n') ++mark;
    out = Append(out, p, static_cast<size_t>((mark != nullptr ? mark : end) - p));
    if (mark == nullptr) {
      line = end[-1] == '\n' ? Line::Start : Line::Kept;
      return out;
    }
    annotation = true;
    from = mark + 1;
  }
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
