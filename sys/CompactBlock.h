// The block copy, written once for any width of vector: each file that includes this builds it
// for its own instruction set. Everything here has internal linkage, so that the linker can
// never take a function built for a wider instruction set in place of one built for the
// narrower.
//
// The copy goes through the block in groups of 64 bytes. A group that holds no "@", outside an
// annotation line, is kept whole, and a group inside an annotation line that holds no line feed
// is dropped whole. Any other group gets a bit mask of its line feeds and one of the "@" that
// begin a line; one addition over them marks every byte to drop (see Step), and the kept bytes
// then go out run by run or, where there are many runs, packed eight bytes at a time by a byte
// shuffle from a table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compact.h"

// Internal linkage on purpose, as said above.
namespace {  // NOLINT(cert-dcl59-cpp)

constexpr unsigned char Annotation = '@';
constexpr unsigned char LineFeed = '\n';

// The position of the lowest bit set in `bits` (not zero).
inline unsigned FirstBit(uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

// For each mask of the bytes to keep of 8, where they are and how many: the shuffle that packs
// them to the front of 8 bytes.
struct PackTable {
  unsigned char index[256][8];
  unsigned char count[256];
  constexpr PackTable() : index(), count() {
    for (unsigned keep = 0; keep < 256; ++keep) {
      unsigned n = 0;
      for (unsigned b = 0; b < 8; ++b) {
        if ((keep >> b & 1) != 0) index[keep][n++] = static_cast<unsigned char>(b);
      }
      count[keep] = static_cast<unsigned char>(n);
    }
  }
};
alignas(64) constexpr PackTable packTable;

// A group of 64 bytes held in vectors of Simd: Simd::Vector holds Simd::Width bytes;
// Simd::Equal compares them byte by byte, Simd::Or combines them, Simd::Zero tells whether a
// comparison's result is all zero, and Simd::Bits turns the results for a whole group into one
// bit a byte.
template <class Simd>
struct Group {
  using Vector = typename Simd::Vector;
  static constexpr size_t Vectors = CompactGroup / Simd::Width;
  static_assert(CompactGroup == 64 && Vectors * Simd::Width == CompactGroup, "one bit a byte");
  Vector v[Vectors];

  Group() = default;
  explicit Group(const unsigned char* p) {
    for (size_t i = 0; i < Vectors; ++i) v[i] = Simd::Load(p + i * Simd::Width);
  }
  void StoreTo(unsigned char* out) const {
    for (size_t i = 0; i < Vectors; ++i) Simd::Store(out + i * Simd::Width, v[i]);
  }
  // Where the bytes equal `needle`'s.
  Group Equal(Vector needle) const {
    Group found;
    for (size_t i = 0; i < Vectors; ++i) found.v[i] = Simd::Equal(v[i], needle);
    return found;
  }
  // Of a comparison's result: whether any byte matched.
  bool Any() const {
    Vector any = v[0];
    for (size_t i = 1; i < Vectors; ++i) any = Simd::Or(any, v[i]);
    return !Simd::Zero(any);
  }
  // Of a comparison's result: bit i is set where byte i matched.
  uint64_t Bits() const { return Simd::Bits(v); }
};

template <class Simd>
class Compactor {
  using Vector = typename Simd::Vector;

 public:
  Compactor(const Line& line, const unsigned char* begin)
      : begin_(begin),
        startsLine_(line.start),
        annotationMark_(Simd::Repeat(Annotation)),
        lineFeed_(Simd::Repeat(LineFeed)) {}

  unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                      unsigned char* out) const {
    uint64_t inside = line.annotation ? 1 : 0;
    for (; end - p >= static_cast<std::ptrdiff_t>(CompactGroup); p += CompactGroup) {
      out = Step(p, ~uint64_t{0}, CompactGroup, inside, out);
    }
    if (p != end) {
      size_t count = static_cast<size_t>(end - p);
      out = Step(p, (uint64_t{1} << count) - 1, count, inside, out);
    }
    line = {end[-1] == LineFeed, inside != 0};
    return out;
  }

 private:
  // Copies the kept bytes of the `count` bytes at `p` (the bits of `valid`) to `out` and
  // returns the end of what it copied. `inside` is 1 when the group begins inside an annotation
  // line, and is set to whether it ends inside one.
  //
  // The bytes to drop run from each "@" that begins a line through the next line feed. Adding
  // a bit at each such "@" to the mask of the bytes that are not line feeds turns each run of
  // ones from an "@" to its line feed into zeros and sets the bit of the line feed; the bits that
  // change are the bytes to drop. A run still open at the group's end carries out of the
  // addition, and the carry of the group before comes in at bit 0, where no line can begin then.
  // Past `count` the mask holds no line feed, so an open run carries out there too.
  unsigned char* Step(const unsigned char* p, uint64_t valid, size_t count, uint64_t& inside,
                      unsigned char* out) const {
    Group<Simd> group(p);
    uint64_t ends;
    uint64_t starts;
    if (inside == 0) {
      Group<Simd> marks = group.Equal(annotationMark_);
      group.StoreTo(out);
      if (!marks.Any()) return out + count;
      ends = group.Equal(lineFeed_).Bits() & valid;
      starts = marks.Bits() & valid & (ends << 1 | StartsLine(p));
      if (starts == 0) return out + count;
    } else {
      Group<Simd> feeds = group.Equal(lineFeed_);
      if (!feeds.Any()) return out;
      ends = feeds.Bits() & valid;
      starts = group.Equal(annotationMark_).Bits() & valid & ends << 1;
    }
    uint64_t others = ~ends;
    uint64_t sum;
    inside = __builtin_add_overflow(others, starts | inside, &sum) ? 1 : 0;
    uint64_t keep = ~(sum ^ others) & valid;
    if constexpr (Simd::Packs) {
      // Two lines dropped or more: pack, at a cost that does not grow with the number of runs.
      if ((starts & (starts - 1)) != 0) return Pack(p, keep, out);
    }
    return CopyRuns(p, keep, out);
  }

  // Whether the byte at `p` begins a line.
  uint64_t StartsLine(const unsigned char* p) const {
    return p == begin_ ? startsLine_ : p[-1] == LineFeed;
  }

  // Copies each run of bytes to keep, a whole group at a time.
  static unsigned char* CopyRuns(const unsigned char* p, uint64_t keep, unsigned char* out) {
    while (keep != 0) {
      unsigned first = FirstBit(keep);
      uint64_t rest = keep + (keep & (0 - keep));  // The lowest run cleared, the bit above set.
      unsigned end = rest == 0 ? 64 : FirstBit(rest);
      Group<Simd>(p + first).StoreTo(out);
      out += end - first;
      keep &= rest;
    }
    return out;
  }

  // Packs the bytes to keep eight at a time.
  static unsigned char* Pack(const unsigned char* p, uint64_t keep, unsigned char* out) {
    for (size_t i = 0; i < CompactGroup; i += 8) {
      unsigned bits = static_cast<unsigned>(keep >> i) & 0xff;
      Simd::Shuffle8(p + i, packTable.index[bits], out);
      out += packTable.count[bits];
    }
    return out;
  }

  const unsigned char* const begin_;
  const uint64_t startsLine_;
  const Vector annotationMark_;
  const Vector lineFeed_;
};

template <class Simd>
unsigned char* CompactBlock(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return Compactor<Simd>(line, p).Copy(line, p, end, out);
}

}  // namespace
