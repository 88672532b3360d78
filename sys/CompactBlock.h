// The block copy, written once for any width of vector: each file that includes this builds it
// for its own instruction set. Everything here has internal linkage, so that the linker can
// never take a function built for a wider instruction set in place of one built for the
// narrower.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Compact.h"

// Internal linkage on purpose, as said above.
namespace {  // NOLINT(cert-dcl59-cpp)

constexpr unsigned char Annotation = '@';
constexpr unsigned char LineFeed = '\n';

// The position of the lowest bit set in `bits` (not zero; where FirstBitOfNone, 64 for zero).
#if defined(__riscv) && !defined(__riscv_zbb)
// Without the bit-manipulation extension the compiler calls a library function for it: the
// lowest bit alone, times a de Bruijn sequence, has a different top six bits for each position.
constexpr unsigned char DeBruijnPlaces[64] = {
    0,  1,  2,  53, 3,  7,  54, 27, 4,  38, 41, 8,  34, 55, 48, 28, 62, 5,  39, 46, 44, 42,
    22, 9,  24, 35, 59, 56, 49, 18, 29, 11, 63, 52, 6,  26, 37, 40, 33, 47, 61, 45, 43, 21,
    23, 58, 17, 10, 51, 25, 36, 32, 60, 20, 57, 16, 50, 31, 19, 15, 30, 14, 13, 12};
inline unsigned FirstBit(uint64_t bits) {
  return DeBruijnPlaces[((bits & (0 - bits)) * 0x022fdd63cc95386d) >> 58];
}
constexpr bool FirstBitOfNone = false;
#elif defined(__x86_64__) || defined(__aarch64__)
// What the compiler makes of __builtin_ctzll, but 64 bits wide and 64 for zero, which the
// builtin leaves undefined (and on x86-64 the compiler widens its int again each time it adds it
// to a pointer). Where an x86-64 processor lacks tzcnt, it runs as bsf, which gives the same for
// a word that is not zero: the builds for those processors have no 64-byte groups.
inline size_t FirstBit(uint64_t bits) {
  size_t place;
#if defined(__x86_64__)
  asm("tzcnt %1, %0" : "=r"(place) : "r"(bits));
#else
  asm("rbit %0, %1\n\tclz %0, %0" : "=r"(place) : "r"(bits));
#endif
  return place;
}
constexpr bool FirstBitOfNone = true;
#else
inline unsigned FirstBit(uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }
constexpr bool FirstBitOfNone = false;
#endif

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

// The same packing done on a 64-bit word, byte i of the eight in bits 8i to 8i + 7, for
// processors without a byte shuffle: each kept byte moves down by as many places as bytes are
// dropped below it, in three steps of 1, 2 and 4 places, the lower steps first, so that no byte
// lands on one still in place. For each mask, the kept bytes and those that move at each step.
struct ShiftTable {
  uint64_t keep[256];
  uint64_t move[256][3];
  constexpr ShiftTable() : keep(), move() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned at[8] = {};
      unsigned by[8] = {};
      unsigned n = 0;
      for (unsigned b = 0; b < 8; ++b) {
        if ((mask >> b & 1) == 0) continue;
        keep[mask] |= uint64_t{0xff} << (8 * b);
        at[n] = b;
        by[n] = b - n;
        ++n;
      }
      for (unsigned step = 0; step < 3; ++step) {
        for (unsigned j = 0; j < n; ++j) {
          if ((by[j] >> step & 1) == 0) continue;
          move[mask][step] |= uint64_t{0xff} << (8 * at[j]);
          at[j] -= 1U << step;
        }
      }
    }
  }
};
alignas(64) constexpr ShiftTable shiftTable;

// The word with the byte at the lowest address in its low bits, either way.
inline uint64_t InOrder(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap64(word);
#else
  return word;
#endif
}

// A group of Simd::GroupBytes bytes (at most 64, one bit a byte in the masks) held in vectors of
// Simd: Simd::Vector holds Simd::Width bytes, and for a group's vectors Simd::Find gives one bit
// a byte, set where the byte equals a needle's (a byte repeated by Simd::Repeat), and Simd::Has
// whether Find would find any (or may, where it costs less to be sure of "no" only). Where
// Simd::FindsFirst, the group's vectors are words worked out one by one: Simd::FindFirst loads
// and searches them up to the first match only, and Simd::FirstAfter gives the place of the
// first "@" that follows a line feed, looking at the byte before each "@" of the words that hold
// one. Where Simd::WideCompare, Simd::HasAfter and Simd::FindAfter, in place of Simd::Has, test
// and find the bytes that equal a needle's where those of another group (the one a byte back)
// equal a second needle's, which costs a few instructions a group, and less time than a branch
// on each "@" where many lie inside lines; where Simd::Packs, Simd::Shuffle8 packs eight bytes
// by a table's indices (the others pack them in a 64-bit word); where Simd::GroupsDense, a
// dense block goes group by group (see Compactor).
template <class Simd>
struct Group {
  using Vector = typename Simd::Vector;
  using Needle = decltype(Simd::Repeat(0));  // A byte repeated, to compare the group's with.
  static constexpr size_t Vectors = Simd::GroupBytes / Simd::Width;
  static_assert(Simd::GroupBytes <= CompactGroup && CompactGroup <= 64 &&
                    Vectors * Simd::Width == Simd::GroupBytes,
                "one bit a byte");
  Vector v[Vectors];

  explicit Group(const unsigned char* p) {
    for (size_t i = 0; i < Vectors; ++i) v[i] = Simd::Load(p + i * Simd::Width);
  }
  void StoreTo(unsigned char* out) const {
    for (size_t i = 0; i < Vectors; ++i) Simd::Store(out + i * Simd::Width, v[i]);
  }
  bool Has(Needle needle) const { return Simd::Has(v, needle); }
  uint64_t Find(Needle needle) const { return Simd::Find(v, needle); }
  // The bit of the first match in the group at `p`, as Find gives it, and maybe others above it
  // that need not be Find's; none where Find has none. Only its lowest bit may be relied on.
  static uint64_t FindFirst(const unsigned char* p, Needle needle) {
    if constexpr (Simd::FindsFirst) {
      return Simd::FindFirst(p, needle);
    } else {
      return Group(p).Find(needle);
    }
  }
  // The same for the bytes that equal `needle`'s where those of `other` equal `before`'s.
  uint64_t FindAfter(Needle needle, const Group& other, Needle before) const {
    return Simd::FindAfter(v, needle, other.v, before);
  }
  bool HasAfter(Needle needle, const Group& other, Needle before) const {
    return Simd::HasAfter(v, needle, other.v, before);
  }
};

// The copy of one block [begin, end). Kept text is copied a group at a time, each group loaded
// once to be stored and searched for "@", and only an "@" after a line feed stops it; then the
// annotation line is searched for its line feed. That costs some instructions for each line
// dropped, which is little where lines are long. Where they are short, a group may hold three
// lines to drop or more: from there on, the rest of the block goes group by group (see
// CopyByGroup), at a cost for each group that does not grow with the number of its lines. Where
// Simd::GroupsDense, a block that the caller says comes after one that dropped many of its
// bytes goes group by group from its start: where lines to drop come every line or two, the
// search for each line waits on the one before, and the groups do not. A group may run past
// `end`, into the scratch bytes, which hold no "@".
template <class Simd>
class Compactor {
  using Needle = typename Group<Simd>::Needle;
  static constexpr size_t Bytes = Simd::GroupBytes;
  static constexpr uint64_t All = ~uint64_t{0} >> (64 - Bytes);  // The bits of a whole group.

 public:
  Compactor(const unsigned char* begin, const unsigned char* end, bool startsLine)
      : begin_(begin),
        end_(end),
        last_(reinterpret_cast<uintptr_t>(end) - Bytes),
        startsLine_(startsLine),
        annotationMark_(Simd::Repeat(Annotation)),
        lineFeed_(Simd::Repeat(LineFeed)) {}

  // The whole block group by group, apart from the copy's loops.
  [[gnu::noinline]] static unsigned char* CopyDense(Line& line, const unsigned char* begin,
                                                    const unsigned char* end, unsigned char* out) {
    return Compactor(begin, end, line.start).CopyByGroup(line, begin, line.annotation, out);
  }

  unsigned char* Copy(Line& line, unsigned char* out) const {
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
    return Resume(line, p, annotation, out);
  }

 private:
  // The copy from `p`, inside an annotation line or not as `annotation` says. Inlined in both
  // places, so that the compactor stays in registers.
  [[gnu::always_inline]] unsigned char* Resume(Line& line, const unsigned char* p, bool annotation,
                                               unsigned char* out) const {
    // Where the compactor is kept in memory (the NEON build's), the compiler would load these
    // again for each line, or even after each store of a group.
    const Needle mark = annotationMark_;
    const Needle lineFeed = lineFeed_;
    const uintptr_t last = last_;
    // Each turn drops the annotation line at `p`, then copies the kept lines after it, if any,
    // up to the next line to drop. Where `p` begins kept text, the first turn begins with the
    // copy: a jump, where a flag tested at the top would cost a test for each line.
    if (!annotation) goto keptLine;
    for (;;) {
      {
        uint64_t found = Group<Simd>::FindFirst(p, lineFeed);
        // A line feed among the first bytes: a short line, after which more may be short.
        if ((found & ShortLine) != 0) {
          return AfterLine(line, begin_, end_, p + FirstBit(found) + 1, true, out);
        }
        if (found == 0) {
          // The line runs on past the block, or past the group: a long line.
          if (Last(p)) {
            line = {false, true};
            return out;
          }
          if constexpr (LongLinesApart) return AfterLine(line, begin_, end_, p + Bytes, false, out);
          p = LineFeedAfter(p + Bytes);
        } else {
          p += FirstBit(found);
        }
        if (p + 1 >= end_) {
          // The annotation line ends with the block's last byte, or goes on past the block.
          line = {p == end_ - 1, p != end_ - 1};
          return out;
        }
        if (*++p == Annotation) continue;
      }
    keptLine:
      p = CopyKept(p, out, mark, lineFeed, last);
      if (p == nullptr) {
        line = {end_[-1] == LineFeed, false};
        return out;
      }
    }
  }

  // The bits of the line feeds that end a short line when they are found first.
  static constexpr uint64_t ShortLine = 0x1ff;
  // Whether the rest of an annotation line that outruns a group is searched apart from the
  // copy's loops, which then need fewer registers. With smaller groups than this, too many
  // lines do.
  static constexpr bool LongLinesApart = Bytes >= 64;

  // Goes on in the block [begin, end) after an annotation line that the copy's loops leave to
  // it: a short one, whose line feed lies just before `p`, or a long one, whose line feed lies
  // at `p` or past it. After a short line, where three more lines to drop begin in the group
  // there, the rest of the block goes group by group. Apart from the copy's loops, and reached
  // from them in their last step, so that they keep their registers and the compactor need not
  // be in memory.
  [[gnu::noinline]] static unsigned char* AfterLine(Line& line, const unsigned char* begin,
                                                    const unsigned char* end,
                                                    const unsigned char* p, bool shortLine,
                                                    unsigned char* out) {
    Compactor compactor(begin, end, line.start);
    if (!shortLine) p = compactor.LineFeedAfter(p) + 1;
    if (p >= end) {
      // The line feed ends the block, or lies past it and the line runs on.
      line = {p == end, p != end};
      return out;
    }
    if (shortLine) {
      Group<Simd> group(p);
      uint64_t starts = group.Find(compactor.annotationMark_) &
                        (group.Find(compactor.lineFeed_) << 1 | 1) & compactor.Valid(p);
      if (Many(starts)) return compactor.CopyByGroup(line, p, false, out);
    }
    return compactor.Resume(line, p, *p == Annotation, out);
  }

  // Whether `starts` marks three lines or more: fewer cost less one by one.
  static bool Many(uint64_t starts) {
    uint64_t more = starts & (starts - 1);
    return (more & (more - 1)) != 0;
  }

  // Whether the group at `p` is the last one of the block.
  bool Last(const unsigned char* p) const { return reinterpret_cast<uintptr_t>(p) >= last_; }
  // The bits of the group at `p` that lie in the block.
  uint64_t Valid(const unsigned char* p) const {
    return Last(p) ? ~uint64_t{0} >> (64 - static_cast<size_t>(end_ - p)) : All;
  }

  // The line feed that ends the annotation line `p` is in. When the line goes on to the block's
  // end, the result is at or past the block's last byte: the end, or a line feed in the scratch
  // bytes past it.
  const unsigned char* LineFeedAfter(const unsigned char* p) const {
    for (;; p += Bytes) {
      uint64_t found = Group<Simd>::FindFirst(p, lineFeed_);
      if (found != 0) return p + FirstBit(found);
      if (Last(p)) return end_;
    }
  }

  // Copies to `out` the kept bytes from `p`, the first byte of a kept line or one inside it but
  // not an "@" at the block's start, up to the next line that begins with "@". Returns where that
  // line begins, or null where the kept text runs to the block's end (a line found is never
  // null, so the caller's test costs nothing after one, where a test for the end would).
  // `mark`, `lineFeed` and `last` are annotationMark_, lineFeed_ and last_, as the caller holds
  // them.
  const unsigned char* CopyKept(const unsigned char* p, unsigned char*& out, Needle mark,
                                Needle lineFeed, uintptr_t last) const {
    for (;; p += Bytes, out += Bytes) {
      Group<Simd> group(p);
      group.StoreTo(out);
      if constexpr (Simd::WideCompare) {
        // A line begins with "@" where an "@" comes after a line feed: the group compared with
        // "@", and the group one byte back with a line feed, tell it for the whole group at
        // once, so that an "@" inside a kept line costs no branch. At the block's start the
        // group one byte back begins before the block, but the block's first byte is then no
        // "@" (see Copy).
        Group<Simd> before(p - 1);
        if (group.HasAfter(mark, before, lineFeed)) {
          size_t i = FirstBit(group.FindAfter(mark, before, lineFeed));
          out += i;
          return p + i;
        }
      } else if (group.Has(mark)) {
        if constexpr (Simd::FindsFirst) {
          size_t i = Simd::FirstAfter(group.v, mark, p, LineFeed);
          if (i != Bytes) {
            out += i;
            return p + i;
          }
        } else {
          // Each "@" in turn, with the byte before it.
          for (uint64_t marks = group.Find(mark); marks != 0; marks &= marks - 1) {
            size_t i = FirstBit(marks);
            // For i = 0 that byte is in the group before: p[i - 1] would take i - 1 as a huge
            // unsigned offset, which is undefined.
            if (*(p + i - 1) == LineFeed) {
              out += i;
              return p + i;
            }
          }
        }
      }
      if (reinterpret_cast<uintptr_t>(p) >= last) {
        out += end_ - p;
        return nullptr;
      }
    }
  }

  // The rest of the block from `p`, a group at a time; `inside` tells whether `p` is inside an
  // annotation line.
  [[gnu::always_inline]] unsigned char* CopyByGroup(Line& line, const unsigned char* p, bool inside,
                                                    unsigned char* out) const {
    // The line feeds of the group before, as far as Step looks at them.
    uint64_t endsBefore = StartsLine(p) ? uint64_t{1} << (Bytes - 1) : 0;
    while (!Last(p)) {
      bool none = Step(p, All, inside, endsBefore, out);
      p += Bytes;
      if (none) {
        // Inside a long line to drop: the rest of it is searched for its line feed alone, as the
        // line copy searches it.
        p = LineFeedAfter(p) + 1;
        if (p >= end_) {
          line.start = p == end_;
          line.annotation = p != end_;
          return out;
        }
        inside = false;
        endsBefore = uint64_t{1} << (Bytes - 1);
      }
    }
    if (p != end_) Step(p, Valid(p), inside, endsBefore, out);
    // Not a new Line, which would clear the caller's hint only for the caller to set it again.
    line.start = end_[-1] == LineFeed;
    line.annotation = inside;
    return out;
  }

  // Copies the kept bytes of the group at `p` that lie in the block (the bits of `valid`) to
  // `out`. `inside` tells whether the group begins inside an annotation line, and the top bit of
  // `endsBefore` whether it begins a line; both are then set for the group after. Returns
  // whether the group lies inside a line to drop that runs on past it.
  [[gnu::always_inline]] bool Step(const unsigned char* p, uint64_t valid, bool& inside,
                                   uint64_t& endsBefore, unsigned char*& out) const {
    Group<Simd> group(p);
    uint64_t ends = group.Find(lineFeed_) & valid;
    uint64_t after = ends << 1 | endsBefore >> (Bytes - 1);  // The bytes after a line feed.
    uint64_t starts = (group.Find(annotationMark_) & valid & after) | (inside ? 1 : 0);
    endsBefore = ends;
    uint64_t keep = Keep(ends, starts, valid, inside);
    CopyRuns(p, keep, starts, out);
    return (keep | ends) == 0;
  }

  // Copies the bytes of the group at `p` that `keep` marks, where `starts` marks the lines to
  // drop in it (as Keep takes them): run by run where they are two at most (three runs), each
  // run by one store of a group; else eight bytes at a time, at a cost that does not grow with
  // the number of runs.
  static void CopyRuns(const unsigned char* p, uint64_t keep, uint64_t starts,
                       unsigned char*& out) {
    if (Many(starts)) {
      CopyBytes(p, keep, out);
      return;
    }
    // Adding its lowest bit to a run of ones clears it. A run's length is where the bits from
    // its start on are first zero: none are for a whole group of 64 kept.
    static_assert(Bytes < 64 || FirstBitOfNone, "a run of 64 bytes has a length");
    for (; keep != 0; keep &= keep + (keep & (0 - keep))) {
      size_t from = FirstBit(keep);
      Group<Simd>(p + from).StoreTo(out);
      out += FirstBit(~(keep >> from));
    }
  }

  // Whether the byte at `p` begins a line.
  bool StartsLine(const unsigned char* p) const {
    return p == begin_ ? startsLine_ : p[-1] == LineFeed;
  }

  // The bytes to keep of the `valid` ones, where `ends` are the line feeds and `starts` mark
  // where lines to drop begin (bit 0 too where the group begins inside one); `inside` is set to
  // whether the last of them runs on past the group.
  //
  // The bytes to drop run from each start through the next line feed. Adding a bit at each
  // start to the mask of the bytes that are not line feeds turns each run of ones from a start
  // to its line feed into zeros and sets the bit of the line feed; the bits that change are the
  // bytes to drop. A run still open at the end carries out of the addition; past `valid` the
  // mask holds no line feed, so an open run carries out there too.
  static uint64_t Keep(uint64_t ends, uint64_t starts, uint64_t valid, bool& inside) {
    uint64_t others = ~ends;
    uint64_t sum;
    inside = __builtin_add_overflow(others, starts, &sum);
    return ~(sum ^ others) & valid;
  }

  // Copies the bytes of the group at `p` that `keep` marks, eight at a time, at a cost that
  // does not grow with the number of runs.
  static void CopyBytes(const unsigned char* p, uint64_t keep, unsigned char*& out) {
    for (size_t i = 0; i < Bytes; i += 8) {
      unsigned bits = static_cast<unsigned>(keep >> i) & 0xff;
      if constexpr (Simd::Packs) {
        Simd::Shuffle8(p + i, packTable.index[bits], out);
      } else {
        uint64_t word;
        memcpy(&word, p + i, sizeof word);
        word = InOrder(word) & shiftTable.keep[bits];
        for (unsigned step = 0; step < 3; ++step) {
          uint64_t moving = word & shiftTable.move[bits][step];
          word = (word ^ moving) | moving >> (8U << step);
        }
        word = InOrder(word);
        memcpy(out, &word, sizeof word);
      }
      out += packTable.count[bits];
    }
  }

  const unsigned char* const begin_;
  const unsigned char* const end_;
  const uintptr_t last_;   // Groups from here on reach the block's end.
  const bool startsLine_;  // The block begins a line.
  const Needle annotationMark_;
  const Needle lineFeed_;
};

template <class Simd>
unsigned char* CompactBlock(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  if (Simd::GroupsDense && line.dense) return Compactor<Simd>::CopyDense(line, p, end, out);
  return Compactor<Simd>(p, end, line.start).Copy(line, out);
}

}  // namespace
