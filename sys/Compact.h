// The copy of one block of the listing: the kept bytes of the block go to the source, with the
// annotation lines left out. It works on groups of up to 64 bytes, with the widest vectors the
// processor has, so it has one build for each instruction set and one in plain C++.
#pragma once

#include <cstddef>

// What is known of the line being read, kept from one block to the next.
struct Line {
  bool start;          // The next byte begins a line.
  bool annotation;     // The line being read is an annotation line.
  bool dense = false;  // The caller's hint that the last block dropped many of its bytes.
};

// The copy looks at whole groups of this many bytes: it reads up to that many bytes past the
// end of a block, where it must find no "@", and the byte before the block (whatever it is),
// and writes up to that many past the bytes it copies.
constexpr size_t CompactGroup = 64;

// Appends the kept bytes of the block [p, end) (not empty) to `out` and returns the end of what
// it appended; `line` tells where in a line the block starts, and afterwards where it ends.
using CompactFunction = unsigned char* (*)(Line& line, const unsigned char* p,
                                           const unsigned char* end, unsigned char* out);

// In plain C++, for every processor.
unsigned char* CompactPortable(Line& line, const unsigned char* p, const unsigned char* end,
                               unsigned char* out);
#if defined(__x86_64__) && !defined(QUILLARN_PORTABLE_COPY)
unsigned char* CompactSse2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
// Only for processors with SSSE3.
unsigned char* CompactSsse3(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out);
// Only for processors with AVX2, BMI and POPCNT.
unsigned char* CompactAvx2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
#elif defined(__aarch64__) && !defined(QUILLARN_PORTABLE_COPY)
unsigned char* CompactNeon(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
#endif

// The build for the processor this runs on.
CompactFunction SelectCompact();
