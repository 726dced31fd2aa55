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

// The same for names within a buffer that can be read 64 bytes past the
// start of each. Their first 64 bytes are compared at once, and the result
// is taken from the mask without a branch on whether they differ or where:
// neighbours in a sorted list are as often equal as not, mostly differ
// within those bytes, and comparing them is most of what checking a file's
// order costs.
inline int CompareNamesWithRoom(std::string_view a, std::string_view b) {
#if defined(__SSE2__)
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const auto same = [&](std::size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + at));
        return static_cast<std::uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))))
               << at;
    };
    const std::uint64_t equal = same(0) | same(16) | same(32) | same(48);
    const std::uint64_t within =
        common >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << common) - 1;
    const std::uint64_t differ = ~equal & within;
    if (differ == 0 && common > 64) return CompareNames(a.substr(64), b.substr(64));
    // With no difference the place is the last byte of the room, read in vain.
    const auto at = static_cast<std::size_t>(__builtin_ctzll(differ | std::uint64_t{1} << 63));
    const int byBytes =
        static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
    const int bySize = (a.size() > b.size() ? 1 : 0) - (a.size() < b.size() ? 1 : 0);
    return differ != 0 ? byBytes : bySize;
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
