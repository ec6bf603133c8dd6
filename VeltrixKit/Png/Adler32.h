#pragma once
// zlib's Adler-32 of a PNG's image data, a block of bytes at a time: the
// writer and the reader check their streams with it instead of zlib's own,
// which adds one byte at a time.

#include <cstddef>
#include <cstdint>

namespace veltrix::Png {

// Continues `adler` (1 for a new stream) over the bytes; the same value zlib's adler32 gives.
std::uint32_t adler32(std::uint32_t adler, const unsigned char* data, std::size_t size);

}  // namespace veltrix::Png
