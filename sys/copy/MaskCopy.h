// The mask copy, the vector builds' one algorithm, written once: each build's file includes this
// and instantiates MaskCopy with its own primitives. Its code is compiled once for each build, with
// that build's instruction set, so it lives in the build's own namespace,
// quillarn::copy::QUILLARN_COPY_BUILD (the build's name, which CMake defines for the build's
// files): were two builds to share an inline function's name, the linker would keep one of the two,
// perhaps compiled for the wider set.
//
// A build's primitives, for a group of as many bytes as its mask type Bits has bits (the one
// thing that decides a group's size):
//   Bits                                           uint64_t or uint32_t: most builds take Word
//   Group Load(const unsigned char* p)             the group's bytes at p
//   Bits Mask(const Group& g, unsigned char c)     bit i set where byte i of g is c
//   bool CompressesGroups                          whether the build has Compress, or else
//                                                  Store, Pack8 and BranchesOnWholeGroups:
//   unsigned char* Compress(const Group& g, Bits keep, unsigned char* out)
//       the bytes of g whose bits are set in `keep`, stored in order at out, and the end of
//       them; it may store the whole group
//   void Store(unsigned char* out, const Group& g) the group's bytes at out
//   void Pack8(const Group& g, const unsigned char* p, unsigned at, unsigned keep,
//              unsigned char* out)
//       the bytes of the 8 from byte `at` of g, loaded from p, whose bits are set in `keep` (bit i
//       for byte at + i), stored in order at out; it may store up to 8 bytes there.
//   bool BranchesOnWholeGroups                     which runs a group copies by whole stores
//                                                  (see Step)
// and, where the build packs a whole group better than eight bytes at a time, optionally
//   unsigned char* PackGroup(const Group& g, Bits keep, unsigned char* out)
//       the bytes of g whose bits are set in `keep`, stored in order at out, and the end of
//       them; it may store up to 8 bytes past that end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "copy/Carry.h"
#include "copy/Copy.h"
#include "copy/Tables.h"

#if defined(__BMI__)
#include <immintrin.h>
#endif

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

// A mask as wide as the processor's word, so that each step of its arithmetic is one
// instruction.
using Word = std::conditional_t<sizeof(size_t) >= 8, uint64_t, uint32_t>;

// The number of zeros below the lowest bit set in `bits`: all its bits where none is. The
// builds for processors with BMI count them by tzcnt, which gives that for zero itself; the
// others test for zero first. A 32-bit processor counts a 64-bit mask a half at a time, where
// the compiler would call the C runtime for it.
inline unsigned TrailingZeros(uint64_t bits) {
#if defined(__BMI__) && defined(__x86_64__)
  return static_cast<unsigned>(_tzcnt_u64(bits));
#elif UINTPTR_MAX == UINT32_MAX
  auto low = static_cast<uint32_t>(bits);
  auto high = static_cast<uint32_t>(bits >> 32);
  if (low != 0) return static_cast<unsigned>(__builtin_ctz(low));
  return high != 0 ? 32 + static_cast<unsigned>(__builtin_ctz(high)) : 64;
#else
  return bits != 0 ? static_cast<unsigned>(__builtin_ctzll(bits)) : 64;
#endif
}
inline unsigned TrailingZeros(uint32_t bits) {
#if defined(__BMI__)
  return _tzcnt_u32(bits);
#else
  return bits != 0 ? static_cast<unsigned>(__builtin_ctz(bits)) : 32;
#endif
}

// Whether the build's primitives pack a whole group (PackGroup).
template <class Simd, class = void>
struct PacksGroups : std::false_type {};
template <class Simd>
struct PacksGroups<Simd, std::void_t<decltype(&Simd::PackGroup)>> : std::true_type {};

// The copy of a block, a group of bytes at a time. For each group,
// the masks of its line feeds and of its "@" give the bytes to keep by integer arithmetic alone
// (see Keep), whatever the lengths of the lines; then the kept bytes are stored (see Step). Between
// groups only two bits are carried: whether the next group begins a line, and whether it begins
// inside an annotation line.
template <class Simd>
class MaskCopy {
  using Bits = typename Simd::Bits;
  static constexpr size_t GroupBytes = 8 * sizeof(Bits);
  static_assert(GroupBytes <= Padding, "a group may run past a block into its padding");

 public:
  // The copy of a block with the primitives of `Simd`, as a Function.
  static unsigned char* Run(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
    return MaskCopy(line).Copy(line, p, end, out);
  }

 private:
  explicit MaskCopy(Line line)
      : startsLine_(line == Line::Start ? 1 : 0), inside_(line == Line::Annotation ? 1 : 0) {}

  unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                      unsigned char* out) {
    // The whole groups, all of a block of the tool's size in one loop, then what is left, cut
    // by the block's end: its masks lose every bit past the end before anything is decided from
    // them.
    const unsigned char* whole = p + static_cast<size_t>(end - p) / GroupBytes * GroupBytes;
    if (Decides() && p != whole) {
      // Where the first group's kept bytes lie in many runs, the lines are short, and the
      // block's other groups are all packed (Step<true>): so there is no branch on their runs,
      // which would go each way at random on short lines.
      out = Step(p, ~Bits{0}, out);
      p += GroupBytes;
      if (manyRuns_) {
        for (; p != whole; p += GroupBytes) out = Step<true>(p, ~Bits{0}, out);
      }
    }
    for (; p != whole; p += GroupBytes) out = Step(p, ~Bits{0}, out);
    auto left = static_cast<size_t>(end - p);
    if (left != 0) out = Step(p, (Bits{1} << left) - 1, out);
    line = inside_ != 0 ? Line::Annotation : end[-1] == '\n' ? Line::Start : Line::Kept;
    return out;
  }

  // Copies the kept bytes of the group at `p` that lie in the block, whose bits `valid` sets.
  // A build that compresses a whole group by its mask does so. The others copy a few runs by
  // whole stores of a group, and where the kept bytes lie in more runs, eight bytes at a time
  // (PackRuns); which runs, the build's BranchesOnWholeGroups decides:
  //  - true: a group kept whole, the most common in source text, is stored as it was loaded;
  //    where the kept bytes lie in two runs at most, as where annotation lines are few or long,
  //    and the group begins with a kept byte, by CopyRuns; where it begins with a dropped one,
  //    each run by one store of the group that begins with it (CopyRun). The fewest
  //    instructions on source text.
  //  - false: no branch on whether the group is kept whole, which goes each way at random in
  //    source text: wherever the kept bytes lie in one run after those that begin the group, if
  //    any, by CopyRuns.
  template <bool Packed = false>
  unsigned char* Step(const unsigned char* p, Bits valid, unsigned char* out) {
    typename Simd::Group group = Simd::Load(p);
    Bits lineFeeds = Simd::Mask(group, '\n') & valid;
    Bits marks = Simd::Mask(group, '@') & valid;
    Bits keep = Keep(lineFeeds, marks) & valid;
    if constexpr (Simd::CompressesGroups) {
      return Simd::Compress(group, keep, out);
    } else if constexpr (Simd::BranchesOnWholeGroups) {
      if (keep == ~Bits{0}) {
        Simd::Store(out, group);
        return out + GroupBytes;
      }
      if (ManyRuns(keep)) return PackRuns(group, p, keep, out);
      if ((keep & 1) != 0) return CopyRuns(group, p, keep, out);
      out = CopyRun(p, keep, out);
      // Adding its lowest bit to a run of ones clears it.
      return CopyRun(p, keep & (keep + (keep & (0 - keep))), out);
    } else {
      if constexpr (Packed) return PackRuns(group, p, keep, out);
      // The runs that begin past the group's first byte.
      Bits starts = keep & ~(keep << 1 | 1);
      manyRuns_ = (starts & (starts - 1)) != 0;
      if (__builtin_expect(manyRuns_, 0)) return PackRuns(group, p, keep, out);
      return CopyRuns(group, p, keep, out);
    }
  }

  // Copies the kept bytes of a group where they lie in one run after those that begin it, if any:
  // the group goes out as it was loaded, which copies the bytes that begin it, and the run after
  // them just after them, by one store of the group that begins with it.
  static unsigned char* CopyRuns(const typename Simd::Group& group, const unsigned char* p,
                                 Bits keep, unsigned char* out) {
    // The kept bytes that begin the group (all of them where it is kept whole), and the run
    // after them: adding 1 to a run of ones from bit 0 clears it and sets the bit above it.
    Bits above = keep + 1;
    unsigned first = TrailingZeros(above);
    Bits rest = keep & above;
    unsigned from = TrailingZeros(rest) % GroupBytes;
    Simd::Store(out, group);
    Simd::Store(out + first, Simd::Load(p + from));
    // They are all the kept bytes of the group: where the processor counts bits in one
    // instruction, as many as `keep` has, else the first and the run's length.
#if defined(__POPCNT__)
    return out + __builtin_popcountll(keep);
#else
    return out + first + TrailingZeros(static_cast<Bits>(~(rest >> from)));
#endif
  }

  // Whether the first group of a block chooses the way of the others: in the builds that do not
  // branch on a group kept whole.
  static constexpr bool Decides() {
    if constexpr (Simd::CompressesGroups) {
      return false;
    } else {
      return !Simd::BranchesOnWholeGroups;
    }
  }

  // Whether the bytes that `keep` marks lie in more than two runs.
  static bool ManyRuns(Bits keep) {
    Bits starts = keep & ~(keep << 1);
    Bits more = starts & (starts - 1);
    return (more & (more - 1)) != 0;
  }

  // Copies the lowest run of the kept bytes that `keep` marks, if any, by one store of the group
  // that begins with it; where `keep` marks none, it stores the group at `p` and copies nothing.
  // The group of a run may reach past the block's end, into its padding. A run's length
  // is where the bits from its start on are first zero.
  static unsigned char* CopyRun(const unsigned char* p, Bits keep, unsigned char* out) {
    unsigned from = TrailingZeros(keep) % GroupBytes;
    Simd::Store(out, Simd::Load(p + from));
    return out + TrailingZeros(static_cast<Bits>(~(keep >> from)));
  }

  // The kept bytes of each eight packed, at a cost that does not grow with the number of runs.
  static unsigned char* PackRuns(const typename Simd::Group& group, const unsigned char* p,
                                 Bits keep, unsigned char* out) {
    if constexpr (PacksGroups<Simd>::value) return Simd::PackGroup(group, keep, out);
    for (unsigned at = 0; at < GroupBytes; at += 8, keep >>= 8) {
      auto bits = static_cast<unsigned>(keep & 0xff);
      Simd::Pack8(group, p, at, bits, out);
      out += KeptCounts.of[bits];
    }
    return out;
  }

  // The bytes to keep of a group with these line feeds and "@", and the state for the next.
  //
  // An annotation line starts at an "@" that begins a line, and the bytes to drop run from there
  // through the next line feed, which the carries of an addition find (Dropped, Carry.h): a line
  // still open at the group's end carries out, and the next group begins inside it. Past the
  // block's end the mask holds no line feed, so a line open there carries out too.
  Bits Keep(Bits lineFeeds, Bits marks) {
    Bits lineStarts = lineFeeds << 1 | startsLine_;
    Bits dropped = Dropped<Bits>(~lineFeeds, marks & lineStarts, inside_);
    startsLine_ = lineFeeds >> (GroupBytes - 1);
    return ~dropped;
  }

  // The two bits carried, as masks of the group's first byte alone.
  Bits startsLine_;  // 1 where the next group begins a line, else 0.
  Bits inside_;      // 1 where the next group begins inside an annotation line, else 0.
  // Whether the kept bytes of the last group that Step<false> copied lay in many runs.
  bool manyRuns_ = false;
};

// The build's entry, which its file defines by MaskCopy<Primitives>::Run and Dispatch.cpp lists.
unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out);

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
