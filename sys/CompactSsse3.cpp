// The primitives of the SSSE3 build, compiled with SSSE3 enabled: only called on processors that
// have it. Those of SSE2, with the packing by a byte shuffle.
#include <tmmintrin.h>

#include "CompactBlock.h"
#include "CompactSse2.h"

#if defined(__x86_64__)
namespace {

struct Ssse3 : Sse2 {
  static void Pack8(const unsigned char* p, unsigned keep, unsigned char* out) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shuffleTable.index[keep]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
  }
};

}  // namespace

unsigned char* CompactSsse3(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return CompactBlock<Ssse3>(line, p, end, out);
}
#endif
