// The carry arithmetic that finds the annotation lines, shared by the mask copy (MaskCopy.h), on
// the bits of a mask, and the portable build's dense copy (Portable.cpp), on the bytes of a word.
// In the build's namespace, as MaskCopy.h says.
#pragma once

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

// The places to drop, given `others`, whose places that are not line feeds are all ones, and
// `starts`, a one at the first place of each annotation line that begins here. An annotation line
// runs from its start through the next line feed: adding a one at each start turns each run of
// ones from there into zeros, and its line feed into a one, so the places that change are those to
// drop. `inside` is 1 where the first place lies inside an annotation line, which then carries
// in, and on return 1 where one is still open at the end, which carries out of the addition;
// else 0. No start lies at the first place where `inside` is 1, as no line begins there.
template <class Word>
inline Word Dropped(Word others, Word starts, Word& inside) {
  Word sum;
  inside = __builtin_add_overflow(others, starts | inside, &sum) ? 1 : 0;
  return sum ^ others;
}

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
