#include "copy/Tables.h"

namespace quillarn::copy {

// Computed by the compiler, and aligned so that no row of a table straddles a cache line.
alignas(64) constexpr KeptCounts keptCounts;
alignas(64) constexpr ShuffleTable shuffleTable;
alignas(64) constexpr ShiftTable shiftTable;

}  // namespace quillarn::copy
