// The order of names in the database: exact comparison of unsigned bytes,
// a beginning before the whole. Shared by the sort and by the list, which
// notes the order of its names while it makes its records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace db {

// Exact three-way comparison. Neighbours in a sorted list share long
// beginnings, and names are short: eight bytes at a time in line costs
// less than a call per pair.
inline int CompareNames(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    std::size_t k = 0;
    for (; k + 8 <= common; k += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + k, 8);
        std::memcpy(&y, b.data() + k, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    for (; k < common; ++k) {
        const auto x = static_cast<unsigned char>(a[k]);
        const auto y = static_cast<unsigned char>(b[k]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The same for names within a buffer that can be read 16 bytes past the
// end of each: the first difference is found 16 bytes at a time, one
// branch for most names rather than one per eight bytes.
inline int CompareNamesWithRoom(std::string_view a, std::string_view b) {
#if defined(__SSE2__)
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t k = 0; k < common; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + k));
        const unsigned differ =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (differ == 0) continue;
        const std::size_t at = k + static_cast<std::size_t>(__builtin_ctz(differ));
        if (at >= common) break;
        return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
#else
    return CompareNames(a, b);
#endif
}

// Whether `a` comes before `b`.
inline bool NameLess(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common != 0) {
        const int c = std::memcmp(a.data(), b.data(), common);
        if (c != 0) return c < 0;
    }
    return a.size() < b.size();
}

}  // namespace db
