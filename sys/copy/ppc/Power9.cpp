// The POWER9 build: VSX's primitives compiled for POWER9, only called on processors of ISA 3.0.
#include "copy/ppc/Vsx.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return MaskCopy<Vsx>::Run(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
