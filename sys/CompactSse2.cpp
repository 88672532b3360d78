/*
 * Instantiates the shared block copy with the SSE2 primitives, on x86-64 only.
 */
#include "CompactSse2.h"

#include "CompactBlock.h"

#if defined(__x86_64__)
unsigned char* CompactSse2(Line& line, const unsigned char* p, const unsigned char* end,
                           unsigned char* out) {
  return CompactBlock<Sse2>(line, p, end, out);
}
#endif
