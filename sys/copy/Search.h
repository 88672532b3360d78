// The copy by the C library's search, for lines that are long, and the look at a block's start
// that tells whether they are: the portable build's, and the s390x vector build's. The search
// looks only for the bytes that decide something, in kept lines the next "@" (only one that
// begins a line ends the run of kept lines, which then goes out in one memcpy), in an annotation
// line its line feed, by memchr, which each C library tunes for its processor. In the build's
// namespace, as MaskCopy.h says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "copy/ByteOrder.h"
#include "copy/Copy.h"

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

// Words of eight bytes, with the byte at the lowest address in the low bits on either byte order
// (InOrder, ByteOrder.h), so that a carry runs from a byte to the next. A 32-bit processor takes
// two instructions or more for most steps on them: there, the C library's way is taken throughout.
constexpr bool WordsAtATime = sizeof(size_t) >= 8;
constexpr size_t WordSize = 8;
constexpr uint64_t Ones = 0x0101010101010101;
constexpr uint64_t Low7 = 0x7f * Ones;
constexpr uint64_t High = 0x80 * Ones;

// A word at an address that is a multiple of its size, which some processors need to load it in
// one instruction.
inline uint64_t LoadWord(const unsigned char* p) {
  uint64_t word;
  memcpy(&word, __builtin_assume_aligned(p, WordSize), sizeof word);
  return InOrder(word);
}

// The top bit of each byte of `word` that is not `c`, given `low`, the low seven bits of each of
// its bytes (word & Low7): those that differ from c's, plus 0x7f, carry into the top bit and never
// past it. The other bits are left as they fall.
inline uint64_t Differs(uint64_t word, uint64_t low, unsigned char c) {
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
inline const unsigned char* Find(const unsigned char* p, const unsigned char* end,
                                 unsigned char c) {
  if constexpr (Near > 0) {
    for (ptrdiff_t i = 0; i < Near; ++i) {
      if (p[i] == c) return p + i < end ? p + i : nullptr;
    }
  }
  if (end - p <= Near) return nullptr;
  p += Near;
  return static_cast<const unsigned char*>(memchr(p, c, static_cast<size_t>(end - p)));
}

// Four bytes at any address, loaded and stored by the compilers' own way for one: one instruction
// where the processor has it, two where it takes the two parts of an unaligned word (MIPS), byte
// loads and stores where it has neither (RISC-V, ARMv5); where memcpy of four bytes goes through
// a word in memory, or is a call of the C library's (ARMv5).
struct __attribute__((packed, may_alias)) Unaligned32 {
  uint32_t value;
};

// Appends the `size` bytes at p to `out`. A short run goes out in words, on a 32-bit processor
// four bytes at a time.
inline unsigned char* Append(unsigned char* out, const unsigned char* p, size_t size) {
  if (size <= Small) {
    if constexpr (WordsAtATime) {
      for (size_t i = 0; i < size; i += WordSize) memcpy(out + i, p + i, WordSize);
    } else {
      for (size_t i = 0; i < size; i += 4) {
        reinterpret_cast<Unaligned32*>(out + i)->value =
            reinterpret_cast<const Unaligned32*>(p + i)->value;
      }
    }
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
static_assert(Probe / WordSize <= 0xff, "the count of each byte fits in it");

inline bool StartsWithShortLines(const unsigned char* p, const unsigned char* end) {
  if (!WordsAtATime || reinterpret_cast<uintptr_t>(p) % WordSize != 0 ||
      static_cast<size_t>(end - p) < Probe) {
    return false;
  }
  uint64_t feeds = 0;  // In each byte, how many line feeds were at its place in a word.
  for (size_t i = 0; i < Probe; i += WordSize) {
    uint64_t word = LoadWord(p + i);
    feeds += (High & ~Differs(word, word & Low7, '\n')) >> 7;
  }
  return (feeds * Ones) >> 56 >= ShortLines;
}

// The copy of a block by the search.
inline unsigned char* CopyBySearch(Line& line, const unsigned char* p, const unsigned char* end,
                                   unsigned char* out) {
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
