// The portable build, for processors without a vector build, in plain C++. Where lines are long,
// a copy by the C library's memchr and memcpy, which each C library tunes for its processor: it
// looks only for the bytes that decide something, in kept lines the next "@" (only one that
// begins a line ends the run of kept lines, which then goes out in one memcpy), in an annotation
// line its line feed. Where lines are short, the branches of that search go each way at random
// and the calls cost more than what they do: a block that begins with short lines is copied
// eight bytes at a time, with no branch on what they hold (Dense).
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "copy/Copy.h"
#include "copy/Tables.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// Words as wide as the processor's, with the byte at the lowest address in the low bits on
// either byte order, so that a carry runs from a byte to the next.
using Unit = std::conditional_t<sizeof(size_t) >= 8, uint64_t, uint32_t>;
constexpr size_t Word = sizeof(Unit);
constexpr unsigned TopByte = 8 * (Word - 1);  // The shift that brings the last byte to the first.
constexpr Unit Ones = ~Unit{0} / 0xff;
constexpr Unit Low7 = 0x7f * Ones;
constexpr Unit High = 0x80 * Ones;
// (bits & High) * Gather >> Gathered: the top bit of byte i as bit i. Each top bit lands on a bit
// of its own among the top Word bits, and the other products below them each on a bit of its own.
constexpr Unit Gather = Word == 8 ? Unit(0x0002040810204081) : Unit(0x00204081);
constexpr unsigned Gathered = 8 * Word - Word;

Unit InOrder(Unit word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  if constexpr (Word == 8) return __builtin_bswap64(word);
  return __builtin_bswap32(word);
#else
  return word;
#endif
}

// A word at an address that is a multiple of its size, which some processors need to load it in
// one instruction.
Unit LoadWord(const unsigned char* p) {
  Unit word;
  memcpy(&word, __builtin_assume_aligned(p, Word), sizeof word);
  return InOrder(word);
}

// The top bit of each byte of `word` that is not `c`; the other bits clear.
Unit Differs(Unit word, unsigned char c) {
  Unit bits = word ^ (c * Ones);
  return (((bits & Low7) + Low7) | bits) & High;
}

// Where lines are long, the C library's search is faster than any loop here; a run of kept bytes
// up to this long goes out in words, as a call costs more than such a copy. What it writes past
// the output's end lies in the padding.
constexpr size_t Small = 16;
static_assert(Small <= Padding, "what is written past the output lies in the padding");

// The first `c` in [p, end), or null.
const unsigned char* Find(const unsigned char* p, const unsigned char* end, unsigned char c) {
  if (p >= end) return nullptr;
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
  if (reinterpret_cast<uintptr_t>(p) % Word != 0 || static_cast<size_t>(end - p) < Probe) {
    return false;
  }
  Unit feeds = 0;  // In each byte, how many line feeds were at its place in a word.
  for (size_t i = 0; i < Probe; i += Word) feeds += (High ^ Differs(LoadWord(p + i), '\n')) >> 7;
  return (feeds * Ones) >> TopByte >= ShortLines;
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
    for (; p != last; p += Word) out = Step(p, ~Unit{0}, out);
    auto left = static_cast<unsigned>(end - p);
    out = Step(p, left < Word ? (Unit{1} << 8 * left) - 1 : ~Unit{0}, out);
    line = inside_ != 0 ? Line::Annotation : end[-1] == '\n' ? Line::Start : Line::Kept;
    return out;
  }

 private:
  unsigned char* Step(const unsigned char* p, Unit valid, unsigned char* out) {
    Unit word = LoadWord(p);
    Unit others = Differs(word, '\n') | Low7 | ~valid;
    Unit feeds = ~others;  // 0x80 in each line feed.
    Unit lineStarts = feeds << 8 | lastFeed_;
    Unit marks = (High ^ Differs(word, '@')) & valid;
    Unit starts = (marks & lineStarts) >> 7 | inside_;
    Unit sum;
    inside_ = __builtin_add_overflow(others, starts, &sum) ? 1 : 0;
    lastFeed_ = feeds >> TopByte;
    Unit kept = ~(sum ^ others) & valid;
    auto keep = static_cast<unsigned>(((kept & High) * Gather) >> Gathered);
    // The packing of PackWord (Pack.h), less its steps for the bytes a narrower word lacks.
    word &= kept;
    for (unsigned step = 0; (1U << step) < Word; ++step) {
      auto moving = static_cast<Unit>(word & Shifts.move[keep][step]);
      word = (word ^ moving) | moving >> (8U << step);
    }
    word = InOrder(word);
    memcpy(out, &word, sizeof word);
    return out + KeptCounts.of[keep];
  }

  Unit lastFeed_;  // 0x80 where the byte before the word is a line feed, else 0.
  Unit inside_;    // 1 where the word begins inside an annotation line, else 0.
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
