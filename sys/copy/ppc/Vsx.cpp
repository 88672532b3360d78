// The VSX build, for POWER8: every ppc64el processor runs it.
#include "copy/ppc/Vsx.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Vsx>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
