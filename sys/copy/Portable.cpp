// The portable build, for processors without a vector build, in plain C++: a copy by the C
// library's memchr and memcpy, which each C library tunes for its processor. It looks only for
// the bytes that decide something: in a kept line, the next "@" (only one that begins a line
// ends the run of kept lines, which then goes out in one memcpy); in an annotation line, its
// line feed.
#include <cstring>

#include "copy/Copy.h"

namespace quillarn::copy::QUILLARN_COPY_BUILD {
namespace {

// The first `c` in [p, end), or null.
const unsigned char* Find(const unsigned char* p, const unsigned char* end, unsigned char c) {
  return static_cast<const unsigned char*>(memchr(p, c, static_cast<size_t>(end - p)));
}

}  // namespace

unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end,
                    unsigned char* out) {
  while (p < end) {
    if (line == Line::Start) line = *p == '@' ? Line::Annotation : Line::Kept;
    if (line == Line::Annotation) {
      const unsigned char* feed = Find(p, end, '\n');
      if (feed == nullptr) return out;
      p = feed + 1;
      line = Line::Start;
      continue;
    }
    // The byte at p is kept: it begins the line, or a byte before it in the line was kept. So
    // the next annotation line begins at an "@" after it, just after a line feed.
    const unsigned char* mark = p + 1;
    while ((mark = Find(mark, end, '@')) != nullptr && mark[-1] != '\n') ++mark;
    const unsigned char* stop = mark != nullptr ? mark : end;
    memcpy(out, p, static_cast<size_t>(stop - p));
    out += stop - p;
    if (mark == nullptr) {
      line = end[-1] == '\n' ? Line::Start : Line::Kept;
      return out;
    }
    p = mark;
    line = Line::Annotation;
  }
  return out;
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
