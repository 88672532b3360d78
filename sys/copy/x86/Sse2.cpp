// The SSE2 build: vectors of 16 bytes, and the packing in plain C++, as SSE2 has no byte shuffle.
#include "copy/x86/Sse2.h"

#include "copy/Pack.h"
#include "copy/x86/Lanes.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Lanes<Sse2Vector, PackWord>>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
