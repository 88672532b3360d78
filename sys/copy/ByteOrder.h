// The byte order, for the builds that work on words of bytes with plain integer arithmetic: the
// portable build and the search (Search.h), on processors of either order. In the build's
// namespace, as MaskCopy.h says.
#pragma once

#include <cstdint>

#if !defined(QUILLARN_COPY_BUILD)
#error "QUILLARN_COPY_BUILD names the build that a file of the copy is compiled for"
#endif

namespace quillarn::copy::QUILLARN_COPY_BUILD {

// Whether the processor keeps the byte at a word's lowest address in the word's high bits.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool BigEndian = true;
#else
constexpr bool BigEndian = false;
#endif

// The word with the byte at the lowest address in its low bits, either way.
inline uint64_t InOrder(uint64_t word) { return BigEndian ? __builtin_bswap64(word) : word; }
inline uint32_t InOrder(uint32_t word) { return BigEndian ? __builtin_bswap32(word) : word; }

}  // namespace quillarn::copy::QUILLARN_COPY_BUILD
