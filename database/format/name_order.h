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

// The same for names within a buffer that can be read 32 bytes past the
// start of each. Their first 32 bytes are compared at once and the first
// difference taken from the mask, without a branch that depends on where
// it lies: neighbours in a sorted list mostly differ there, and comparing
// them is most of what checking a file's order costs.
inline int CompareNamesWithRoom(std::string_view a, std::string_view b) {
#if defined(__SSE2__)
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const auto load = [](const char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto equal = [](__m128i x, __m128i y) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    };
    const std::uint32_t same = equal(load(a.data()), load(b.data())) |
                               equal(load(a.data() + 16), load(b.data() + 16)) << 16;
    const std::uint32_t within =
        common >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << common) - 1;
    const std::uint32_t differ = ~same & within;
    if (differ != 0) {
        const auto at = static_cast<std::size_t>(__builtin_ctz(differ));
        return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
    }
    if (common > 32) return CompareNames(a.substr(32), b.substr(32));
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
