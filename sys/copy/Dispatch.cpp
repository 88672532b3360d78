// The choice of the copy's build. The builds, and what each needs of the processor, come from
// the families' declarations (each family's Builds.cmake), written to Builds.inc as one
// QUILLARN_COPY_ENTRY(name, runs) line each, the widest first: `name` is the build's namespace,
// whose Copy its file defines, and `runs` the test of the processor's features that the build's
// file is compiled for, with the headers it needs in BuildHeaders.inc. This file is compiled for
// the processor's baseline alone, so the tests run on any processor.
#include <cstring>

#include "copy/BuildHeaders.inc"
#include "copy/Copy.h"

namespace quillarn::copy {

#define QUILLARN_COPY_ENTRY(name, runs)                                             \
  namespace name {                                                                  \
  unsigned char* Copy(Line& line, const unsigned char* p, const unsigned char* end, \
                      unsigned char* out);                                          \
  bool Runs() { return runs; }                                                      \
  }
#include "copy/Builds.inc"
#undef QUILLARN_COPY_ENTRY

const Build Builds[] = {
#define QUILLARN_COPY_ENTRY(name, runs) {#name, name::Copy, name::Runs},
#include "copy/Builds.inc"
#undef QUILLARN_COPY_ENTRY
};
const size_t BuildCount = sizeof Builds / sizeof Builds[0];

const Build& Select() {
  const Build* last = Builds + BuildCount - 1;
  const Build* build = Builds;
#if defined(QUILLARN_COPY)
  while (build != last && strcmp(build->name, QUILLARN_COPY) != 0) ++build;
#else
  while (build != last && !build->runs()) ++build;
#endif
  return *build;
}

}  // namespace quillarn::copy
