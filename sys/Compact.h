// The copy of one block of the listing: the kept bytes of the block go to the source, with the
// annotation lines left out. One algorithm (CompactBlock.h) works on groups of 64 bytes through a
// few primitives; each instruction set that has a build supplies its own (CompactAvx2.cpp,
// CompactSsse3.cpp, CompactSse2.h, CompactNeon.cpp, CompactPortable.cpp), and
// CompactDispatch.cpp chooses one.
#pragma once

#include <cstddef>

// Where the copy stands in the listing's lines between one block and the next.
enum class Line : unsigned char {
  Start,       // The next byte begins a line.
  Kept,        // Inside a line that is copied.
  Annotation,  // Inside a line that is left out.
};

// Bytes past the end of a buffer that the copy may read (for the bytes it takes in) or write
// (for those it gives out) as part of a whole group. What they hold never matters.
constexpr size_t CompactPadding = 64;

// A buffer of `Size` bytes followed by the copy's padding. Every block the copy takes in, and
// every place it appends to, lies in one of these: the padding is readable and writable, and the
// copy asks nothing more of it.
// Its bytes are left uninitialised: each is written before it is read, or read by the copy
// only to be masked off.
template <size_t Size>
// cppcheck-suppress noConstructor
class CompactBuffer {
 public:
  static constexpr size_t size = Size;
  unsigned char* Data() { return bytes_; }
  const unsigned char* Data() const { return bytes_; }

 private:
  alignas(64) unsigned char bytes_[Size + CompactPadding];
};

// Appends the kept bytes of the block [p, end), not empty, to `out` and returns the end of what
// it appended; `line` tells where in a line the block starts, and afterwards where it ends.
// CompactPadding bytes past `end` must be readable, and the (end - p) + CompactPadding bytes at
// `out` writable.
using CompactFunction = unsigned char* (*)(Line& line, const unsigned char* p,
                                           const unsigned char* end, unsigned char* out);

// A build of the copy, by the name that QUILLARN_COPY takes to force it.
struct CompactBuild {
  const char* name;
  CompactFunction copy;
  bool (*runs)();  // Whether this processor can run it.
};

// The builds that this binary holds, the widest first; the last is always the portable one.
extern const CompactBuild compactBuilds[];
extern const size_t compactBuildCount;

// The build that the tool uses: the widest this processor can run, or the one that the build
// option QUILLARN_COPY forced.
const CompactBuild& SelectCompact();
