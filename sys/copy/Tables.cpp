#include "copy/Tables.h"

namespace quillarn::copy {

// Computed by the compiler, and aligned so that no row of a table straddles a cache line.
alignas(64) constexpr KeptCountTable KeptCounts;
alignas(64) constexpr ShuffleTable Shuffles;
alignas(64) constexpr ShiftTable Shifts;

}  // namespace quillarn::copy
