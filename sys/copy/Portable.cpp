// The portable build, for processors without a vector build, in plain C++: a copy by the C
// library's memchr and memcpy, which each C library tunes for its processor. It looks only for
// the bytes that decide something: in kept lines, the next "@" (only one that begins a line ends
// the run of kept lines, which then goes out in one memcpy); in an annotation line, its line
// feed.
#include <cstring>

#include "copy/Copy.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// Where lines are short, a call costs more than the search or the copy it makes: so Find looks
// at this many bytes itself before it calls memchr, and a run of kept bytes up to twice as long
// goes out in words. The bytes they read and write past the block's end and the output's lie in
// the padding, and decide nothing.
constexpr ptrdiff_t Near = 8;
constexpr size_t Word = 8;
constexpr size_t Small = 2 * Word;
static_assert(Near <= static_cast<ptrdiff_t>(Padding) && Small <= Padding,
              "what is read past a block and written past its output lies in the padding");

// The first `c` in [p, end), or null.
const unsigned char* Find(const unsigned char* p, const unsigned char* end, unsigned char c) {
  for (ptrdiff_t i = 0; i < Near; ++i) {
    if (p[i] == c) return p + i < end ? p + i : nullptr;
  }
  if (end - p <= Near) return nullptr;
  p += Near;
  return static_cast<const unsigned char*>(memchr(p, c, static_cast<size_t>(end - p)));
}

// Appends the `size` bytes at p to `out`.
unsigned char* Append(unsigned char* out, const unsigned char* p, size_t size) {
  if (size <= Small) {
    for (size_t i = 0; i < size; i += Word) memcpy(out + i, p + i, Word);
  } else {
    memcpy(out, p, size);
  }
  return out + size;
}

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  // In an annotation line, the search for its line feed begins at `from`: the block's first
  // byte, or the byte after the line's "@".
  bool annotation = line == Line::Annotation || (line == Line::Start && *p == '@');
  const unsigned char* from = p;
  for (;;) {
    if (annotation) {
      const unsigned char* feed = Find(from, end, '\n');
      if (feed == nullptr) {
        line = Line::Annotation;
        return out;
      }
      p = feed + 1;
      if (p == end) {
        line = Line::Start;
        return out;
      }
      from = p + 1;
      if (*p == '@') continue;
    }
    // The byte at p is kept: it begins its line, or a byte before it in the line was kept. So
    // the next annotation line begins at an "@" after it, just after a line feed.
    const unsigned char* mark = p + 1;
    while ((mark = Find(mark, end, '@')) != nullptr && mark[-1] != '\n') ++mark;
    out = Append(out, p, static_cast<size_t>((mark != nullptr ? mark : end) - p));
    if (mark == nullptr) {
      line = end[-1] == '\n' ? Line::Start : Line::Kept;
      return out;
    }
    annotation = true;
    from = mark + 1;
  }
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
