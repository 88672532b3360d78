// The primitives of the SSSE3 build, compiled with SSSE3 enabled: only called on processors that
// have it. Those of SSE2, with the packing by a byte shuffle.
#include "CompactBlock.h"
#include "CompactPack.h"
#include "CompactSse2.h"

#if defined(__x86_64__)
namespace {

struct Ssse3 : Sse2 {
  static void Pack8(const unsigned char* p, unsigned keep, unsigned char* out) {
    PackByShuffle(p, keep, out);
  }
};

}  // namespace

unsigned char* CompactSsse3(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return CompactBlock<Ssse3>(line, p, end, out);
}
#endif
