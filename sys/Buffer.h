// A buffer with room to spare after its end, for code that reads and writes whole groups of bytes
// across the end of what it works on.
#pragma once

#include <cstddef>

namespace quillarn {

// The bytes past the end of a PaddedBuffer that may be read and written as part of a group.
constexpr size_t BufferPadding = 64;

// `Size` bytes, then BufferPadding bytes more that may be read and written but hold nothing
// that matters. The bytes are left uninitialised: each is written before it is read, or read
// only to be masked off.
template <size_t Size>
// cppcheck-suppress noConstructor
class PaddedBuffer {
 public:
  static constexpr size_t Bytes = Size;
  unsigned char* Data() { return bytes_; }
  const unsigned char* Data() const { return bytes_; }

 private:
  alignas(64) unsigned char bytes_[Size + BufferPadding];
};

}  // namespace quillarn
