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
// Simd::Equal compares them byte by byte, Simd::Or combines them, Simd::Mask has bit i set where
// byte i is all ones, and Simd::Zero tells whether all bytes are zero.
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
 public:
  Compactor(const unsigned char* begin, const unsigned char* end)
      : begin_(begin), end_(end), last_(reinterpret_cast<uintptr_t>(end) - CompactGroup) {}

  unsigned char* Copy(Line& line, unsigned char* out) const {
    const unsigned char* p = begin_;
    bool annotation = line.annotation || (line.start && *p == Annotation);
    for (;;) {
      if (annotation) {
        p = SkipAnnotation(p);
        if (p == nullptr) {
          line = {false, true};
          return out;
        }
        if (p == end_) {
          line = {true, false};
          return out;
        }
        if (*p == Annotation) continue;
      }
      p = CopyKept(p, out);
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

  // Skips the annotation line that `p` is in: returns the position just past its line feed, or
  // null when the line goes on past the block.
  const unsigned char* SkipAnnotation(const unsigned char* p) const {
    for (;; p += CompactGroup) {
      uint64_t found = Group<Simd>(p).Matches(lineFeed_);
      if (found != 0) {
        p += __builtin_ctzll(found);
        return p < end_ ? p + 1 : nullptr;
      }
      if (Last(p)) return nullptr;
    }
  }

  // Copies to `out` the kept bytes from `p`, the first byte of a kept line or one inside it, up
  // to the next line that begins with "@". Returns where that line begins, or the block's end.
  const unsigned char* CopyKept(const unsigned char* p, unsigned char*& out) const {
    const unsigned char* const start = p;
    for (;; p += CompactGroup) {
      Group<Simd> group(p);
      group.StoreTo(out + (p - start));
      if (group.Any(annotationMark_)) {
        for (uint64_t marks = group.Matches(annotationMark_); marks != 0; marks &= marks - 1) {
          const unsigned char* mark = p + __builtin_ctzll(marks);
          if (mark >= end_) break;
          // A block that starts inside a line may start with an "@" that begins no line.
          if (mark != begin_ && mark[-1] == LineFeed) {
            out += mark - start;
            return mark;
          }
        }
      }
      if (Last(p)) {
        out += end_ - start;
        return end_;
      }
    }
  }

  const unsigned char* const begin_;
  const unsigned char* const end_;
  const uintptr_t last_;  // Groups from here on reach the block's end.
  const typename Simd::Vector annotationMark_ = Simd::Splat(Annotation);
  const typename Simd::Vector lineFeed_ = Simd::Splat(LineFeed);
};

template <class Simd>
unsigned char* CompactBlock(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return Compactor<Simd>(p, end).Copy(line, out);
}

}  // namespace
