#include "VeltrixKit/Png/Adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrix::Png {

namespace {

constexpr std::uint32_t base = 65521;
// The most bytes whose sums fit 32 bits before they are reduced; a multiple of 16.
constexpr std::size_t most = 5552;

#if defined(__SSE2__)
std::uint64_t lanes(__m128i v) {
    alignas(16) std::uint32_t l[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
    return std::uint64_t(l[0]) + l[1] + l[2] + l[3];
}
#endif

}  // namespace

std::uint32_t adler32(std::uint32_t adler, const unsigned char* data, std::size_t size) {
    std::uint64_t a = adler & 0xffff;
    std::uint64_t b = adler >> 16;
#if defined(__SSE2__)
    // Sixteen bytes a step: their sum goes to a, and b takes 16 times the
    // a before the step plus the bytes weighted 16 down to 1.
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstEight = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
    const __m128i lastEight = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    while (size >= 16) {
        std::size_t steps = std::min(size, most) / 16;
        size -= steps * 16;
        b += 16 * steps * a;
        __m128i sums = zero;     // of the bytes so far
        __m128i earlier = zero;  // of `sums` before each step
        __m128i weighted = zero;
        do {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            earlier = _mm_add_epi32(earlier, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstEight));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastEight));
            data += 16;
        } while (--steps);
        a += lanes(sums);
        b += 16 * lanes(earlier) + lanes(weighted);
        a %= base;
        b %= base;
    }
#endif
    while (size > 0) {
        std::size_t n = std::min(size, most);
        size -= n;
        while (n--) {
            a += *data++;
            b += a;
        }
        a %= base;
        b %= base;
    }
    return static_cast<std::uint32_t>(b << 16 | a);
}

}  // namespace veltrix::Png
