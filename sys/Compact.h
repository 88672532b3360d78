// The copy of one block of the listing: the kept bytes of the block go to the source, with the
// annotation lines left out. It works on groups of bytes with the widest vectors the
// processor has, so it has one build for each instruction set.
#pragma once

#include <cstddef>

// What is known of the line being read, kept from one block to the next.
struct Line {
  bool start;       // The next byte begins a line.
  bool annotation;  // The line being read is an annotation line.
};

// The copy looks at whole groups of up to this many bytes: it reads up to that many bytes past
// the end of a block and writes up to that many past the bytes it copies (their values do not
// matter).
constexpr size_t CompactGroup = 64;

// Appends the kept bytes of the block [p, end) (not empty) to `out` and returns the end of what
// it appended; `line` tells where in a line the block starts, and afterwards where it ends.
using CompactFunction = unsigned char* (*)(Line& line, const unsigned char* p,
                                           const unsigned char* end, unsigned char* out);

unsigned char* CompactSse2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);
// Only for processors with AVX2 and BMI.
unsigned char* CompactAvx2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out);

// The build for the processor this runs on.
CompactFunction SelectCompact();
