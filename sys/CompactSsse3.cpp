// Built with SSSE3 enabled: only called on processors that have it.
#include "CompactBlock.h"
#include "CompactSse2.h"

#if defined(__x86_64__)
namespace {

// Three vectors a group: two or four cost more.
struct Ssse3 : Sse<48> {
  static constexpr bool Packs = true;
  static void Shuffle8(const unsigned char* p, const unsigned char* index, unsigned char* out) {
    ShuffleEight(p, index, out);
  }
};

}  // namespace

unsigned char* CompactSsse3(Line& line, const unsigned char* p, const unsigned char* end,
                            unsigned char* out) {
  return CompactBlock<Ssse3>(line, p, end, out);
}
#endif
