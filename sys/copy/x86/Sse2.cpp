// The SSE2 build.
#include "copy/x86/Sse2.h"

#include "copy/Block.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return CopyWith<Sse2>(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
