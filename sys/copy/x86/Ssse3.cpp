// The SSSE3 build, compiled with SSSE3 enabled: only called on processors that have it. The
// primitives of SSE2, with the packing by a byte shuffle.
#include "copy/Block.h"
#include "copy/Pack.h"
#include "copy/x86/Sse2.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

struct Ssse3 : Sse2 {
  static void Pack8(const unsigned char* p, unsigned keep, unsigned char* out) {
    PackByShuffle(p, keep, out);
  }
};

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  return CopyWith<Ssse3>(line, p, end, out);
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
