// Character arrays hold the tool's names and texts; their text ends at the first NUL, or at the
// end of the array when it holds none.
#pragma once

#include <cstddef>

namespace quillarn {

// Copies the text of `source` (of `sourceSize` characters) into `destination` (of
// `destinationSize`): stops at the source's first NUL, at its end, or when the destination is
// full, whichever comes first, and stores a NUL after the copied characters when there is room.
void Assign(char* destination, size_t destinationSize, const char* source, size_t sourceSize);

template <size_t DestinationSize, size_t SourceSize>
void Assign(char (&destination)[DestinationSize], const char (&source)[SourceSize]) {
  Assign(destination, DestinationSize, source, SourceSize);
}

}  // namespace quillarn
