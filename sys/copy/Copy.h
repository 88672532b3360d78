// The copy of one block of the listing: the kept bytes of the block go to the source, with the
// annotation lines left out. The vector builds share one algorithm, the mask copy (MaskCopy.h),
// through a few primitives that each supplies for its instruction set. A processor family is a
// folder here: its builds' files, and Builds.cmake, which declares what each is compiled with and
// what it needs of the processor. The portable build (Portable.cpp) is plain C++ for any
// processor. Dispatch.cpp chooses one.
#pragma once

#include <cstddef>

#include "Buffer.h"

namespace quillarn::copy {

// Where the copy stands in the listing's lines between one block and the next.
enum class Line : unsigned char {
  Start,       // The next byte begins a line.
  Kept,        // Inside a line that is copied.
  Annotation,  // Inside a line that is left out.
};

// The bytes past a block that the copy may read, and past its output that it may write.
constexpr size_t Padding = BufferPadding;

// Appends the kept bytes of the block [p, end), not empty, to `out` and returns the end of what
// it appended; `line` tells where in a line the block starts, and afterwards where it ends.
// Padding bytes past `end` must be readable, and the (end - p) + Padding bytes at `out`
// writable: a PaddedBuffer gives both.
using Function = unsigned char* (*)(Line& line, const unsigned char* p, const unsigned char* end,
                                    unsigned char* out);

// A build of the copy, by the name that QUILLARN_COPY takes to force it.
struct Build {
  const char* name;
  Function copy;
  bool (*runs)();  // Whether this processor can run it.
};

// The builds that this binary holds, the widest first; the last is the portable one.
extern const Build Builds[];
extern const size_t BuildCount;

// The build that the tool uses: the widest this processor can run, or the one that the build
// option QUILLARN_COPY forced.
const Build& Select();

}  // namespace quillarn::copy
