// The block copy, written once for any width of vector: each file that includes this builds it
// for its own instruction set. Everything here has internal linkage, so that the linker can
// never take a function built for a wider instruction set in place of one built for the
// narrower.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __BMI__
#include <immintrin.h>
#endif

#include "Compact.h"

namespace {

constexpr unsigned char Annotation = '@';
constexpr unsigned char LineFeed = '\n';

// `v`, which the compiler then keeps in a register rather than making it anew at every use.
template <class Vector>
Vector Held(Vector v) {
  asm("" : "+x"(v));
  return v;
}

// The position of the lowest bit set in `bits` (not zero).
inline size_t FirstBit(uint64_t bits) {
#ifdef __BMI__
  return _tzcnt_u64(bits);
#else
  return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

// A vector's worth of one byte, to compare with.
template <unsigned char Byte>
struct Repeated {
  alignas(CompactGroup) unsigned char bytes[CompactGroup];
  constexpr Repeated() : bytes() {
    for (unsigned char& b : bytes) b = Byte;
  }
};
template <unsigned char Byte>
constexpr Repeated<Byte> repeated;

// A group of Simd::GroupBytes bytes (at most CompactGroup) held in vectors of Simd:
// Simd::Vector holds Simd::Width bytes; Simd::Equal compares them byte by byte, Simd::Or combines
// them, Simd::Mask has bit i set where byte i is all ones, and Simd::Zero tells whether all bytes
// are zero.
template <class Simd>
struct Group {
  static_assert(Simd::GroupBytes <= CompactGroup && Simd::GroupBytes <= 64, "one bit a byte");
  static constexpr size_t Vectors = Simd::GroupBytes / Simd::Width;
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
    return !Simd::Zero(any);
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

// The copy of one block [begin, end). Kept stretches are copied a group at a time, each group
// loaded once to be stored and searched for "@"; annotation lines are searched for their line
// feed. A group may run past `end`, into the scratch bytes.
template <class Simd>
class Compactor {
  using Vector = typename Simd::Vector;

 public:
  Compactor(const unsigned char* begin, const unsigned char* end)
      : begin_(begin),
        end_(end),
        last_(reinterpret_cast<uintptr_t>(end) - Simd::GroupBytes),
        lastByte_(reinterpret_cast<uintptr_t>(end) - 1) {}

  unsigned char* Copy(Line& line, unsigned char* out) const {
    const Vector annotationMark = Held(Simd::Load(repeated<Annotation>.bytes));
    const Vector lineFeed = Held(Simd::Load(repeated<LineFeed>.bytes));
    const unsigned char* p = begin_;
    bool annotation = line.annotation || (line.start && *p == Annotation);
    if (!line.start && !line.annotation && *p == Annotation) {
      // An "@" inside a kept line, at the start of the block. CopyKept looks at the byte before
      // each "@" it finds, which for this one lies outside the block.
      *out++ = *p++;
      if (p == end_) {
        line = {false, false};
        return out;
      }
    }
    for (;;) {
      if (annotation) {
        p = LineFeedAfter(p, lineFeed);
        if (reinterpret_cast<uintptr_t>(p) >= lastByte_) {
          // The annotation line ends with the block's last byte, or goes on past the block.
          line = {p == end_ - 1, p != end_ - 1};
          return out;
        }
        if (*++p == Annotation) continue;
      }
      p = CopyKept(p, out, annotationMark);
      if (p == end_) {
        line = {end_[-1] == LineFeed, false};
        return out;
      }
      annotation = true;
    }
  }

 private:
  // Whether the group at `p` is the last one of the block.
  bool Last(const unsigned char* p) const { return reinterpret_cast<uintptr_t>(p) >= last_; }

  // The line feed that ends the annotation line `p` is in. When the line goes on to the block's
  // end, the result is at or past the block's last byte: the end, or a line feed in the scratch
  // bytes past it.
  const unsigned char* LineFeedAfter(const unsigned char* p, Vector lineFeed) const {
    for (;; p += Simd::GroupBytes) {
      uint64_t found = Group<Simd>(p).Matches(lineFeed);
      if (found != 0) return p + FirstBit(found);
      if (Last(p)) return end_;
    }
  }

  // Copies to `out` the kept bytes from `p`, the first byte of a kept line or one inside it but
  // not an "@" at the block's start, up to the next line that begins with "@". Returns where that
  // line begins, or the block's end.
  const unsigned char* CopyKept(const unsigned char* p, unsigned char*& out,
                                Vector annotationMark) const {
    for (;; p += Simd::GroupBytes, out += Simd::GroupBytes) {
      Group<Simd> group(p);
      group.StoreTo(out);
      if (group.Any(annotationMark)) {
        for (uint64_t marks = group.Matches(annotationMark); marks != 0; marks &= marks - 1) {
          size_t i = FirstBit(marks);
          if (p + i >= end_) break;
          if (p[i - 1] == LineFeed) {
            out += i;
            return p + i;
          }
        }
      }
      if (Last(p)) {
        out += end_ - p;
        return end_;
      }
    }
  }

  const unsigned char* const begin_;
  const unsigned char* const end_;
  const uintptr_t last_;      // Groups from here on reach the block's end.
  const uintptr_t lastByte_;  // The block's last byte.
};

template <class Simd>
unsigned char* CompactBlock(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return Compactor<Simd>(p, end).Copy(line, out);
}

}  // namespace
