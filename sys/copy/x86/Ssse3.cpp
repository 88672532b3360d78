// The SSSE3 build, compiled with SSSE3 enabled: only called on processors that have it. SSE2's
// vectors, with the packing by a byte shuffle.
#include "copy/x86/Lanes.h"
#include "copy/x86/Shuffle.h"
#include "copy/x86/Sse2.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Lanes<Sse2Vector, PackByShuffle>>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
