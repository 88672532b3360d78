// The block copy, written once for any width of vector: each file that includes this builds it
// for its own instruction set. Everything here has internal linkage, so that the linker can
// never take a function built for a wider instruction set in place of one built for the
// narrower.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compact.h"

namespace {

constexpr unsigned char Annotation = '@';
constexpr unsigned char LineFeed = '\n';

// A group of 64 bytes held in vectors of Simd: Simd::Vector holds Simd::Width bytes;
// Simd::Equal compares them byte by byte, and Simd::Mask has bit i set where byte i is all ones.
template <class Simd>
struct Group {
  static constexpr size_t Vectors = CompactGroup / Simd::Width;
  typename Simd::Vector v[Vectors];

  explicit Group(const unsigned char* p) {
    for (size_t i = 0; i < Vectors; ++i) v[i] = Simd::Load(p + i * Simd::Width);
  }
  void StoreTo(unsigned char* out) const {
    for (size_t i = 0; i < Vectors; ++i) Simd::Store(out + i * Simd::Width, v[i]);
  }
  // Whether any byte of the group equals `needle`'s byte.
  bool Any(typename Simd::Vector needle) const {
    typename Simd::Vector any = Simd::Equal(v[0], needle);
    for (size_t i = 1; i < Vectors; ++i) any = Simd::Or(any, Simd::Equal(v[i], needle));
    return Simd::Mask(any) != 0;
  }
  // Bit i is set where byte i of the group equals `needle`'s byte.
  uint64_t Matches(typename Simd::Vector needle) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < Vectors; ++i) {
      bits |= static_cast<uint64_t>(Simd::Mask(Simd::Equal(v[i], needle))) << (i * Simd::Width);
    }
    return bits;
  }
};

// The bits of a group at `p` that lie before `end`.
inline uint64_t Before(const unsigned char* p, const unsigned char* end) {
  size_t left = static_cast<size_t>(end - p);
  return left >= CompactGroup ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
}

template <class Simd>
struct Compactor {
  using Vector = typename Simd::Vector;
  const Vector annotation = Simd::Splat(Annotation);
  const Vector lineFeed = Simd::Splat(LineFeed);

  // Skips the annotation line that `p` is in: returns the position just past its line feed, or
  // null when the line goes on past `end`.
  const unsigned char* SkipAnnotation(const unsigned char* p, const unsigned char* end) const {
    for (;; p += CompactGroup) {
      uint64_t found = Group<Simd>(p).Matches(lineFeed);
      if (found != 0) {
        p += __builtin_ctzll(found);
        return p < end ? p + 1 : nullptr;
      }
      if (end - p <= static_cast<ptrdiff_t>(CompactGroup)) return nullptr;
    }
  }

  // Copies to `out` the kept bytes from `p`, the first byte of a kept line or one inside it, up
  // to the next line that begins with "@". Returns where that line begins, or `end`. `first`
  // tells whether the byte at `p` may be "@" without beginning a line.
  const unsigned char* CopyKept(const unsigned char* p, const unsigned char* end,
                                unsigned char*& out, uint64_t first) const {
    for (;; p += CompactGroup, out += CompactGroup, first = 0) {
      Group<Simd> group(p);
      group.StoreTo(out);
      if (group.Any(annotation)) {
        uint64_t marks = group.Matches(annotation) & ~first & Before(p, end);
        for (; marks != 0; marks &= marks - 1) {
          int i = __builtin_ctzll(marks);
          if (p[i - 1] == LineFeed) {
            out += i;
            return p + i;
          }
        }
      }
      if (end - p <= static_cast<ptrdiff_t>(CompactGroup)) {
        out += end - p;
        return end;
      }
    }
  }

  unsigned char* Block(Line& line, const unsigned char* p, const unsigned char* end,
                       unsigned char* out) const {
    bool annotation = line.annotation || (line.start && *p == Annotation);
    // A block that starts inside a kept line may start with an "@" that begins no line.
    uint64_t first = 1;
    for (;;) {
      if (annotation) {
        p = SkipAnnotation(p, end);
        if (p == nullptr) {
          line = {false, true};
          return out;
        }
        if (p == end) {
          line = {true, false};
          return out;
        }
        if (*p == Annotation) continue;
        first = 0;
      }
      p = CopyKept(p, end, out, first);
      if (p == end) {
        line = {end[-1] == LineFeed, false};
        return out;
      }
      annotation = true;
    }
  }
};

template <class Simd>
unsigned char* CompactBlock(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return Compactor<Simd>().Block(line, p, end, out);
}

}  // namespace
