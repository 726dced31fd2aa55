// The kernels 64 bytes at a time, for processors with AVX-512 (its byte and
// word instructions): a block of 64 bytes is one register, and each test
// gives a mask of one bit per byte directly. Only these functions are
// compiled for it, and they run only where the processor was asked first.
#include "database/format/scan_find_crs.h"
#include "database/format/scan_find_in_lines.h"
#include "database/format/scan_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#define PHONEBOOK_AVX512 __attribute__((target("avx512f,avx512bw,popcnt")))

namespace db::scan::detail {

namespace {

PHONEBOOK_AVX512 inline __m512i Load(const char* p) {
    return _mm512_loadu_si512(p);
}

PHONEBOOK_AVX512 bool CheckForm(const char* data, std::size_t& checked, std::size_t end,
                                std::size_t& lines) {
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i mark = _mm512_set1_epi8(26);
    std::size_t counted = 0;
    std::size_t at = checked;
    for (; at + 64 <= end; at += 64) {
        const char* p = data + at;
        const __m512i v = Load(p);
        const std::uint64_t isLf = _mm512_cmpeq_epi8_mask(v, lf);
        const std::uint64_t afterCr = _mm512_cmpeq_epi8_mask(Load(p - 1), cr);
        if (((isLf ^ afterCr) | _mm512_cmpeq_epi8_mask(v, mark)) != 0) return false;
        counted += static_cast<std::size_t>(__builtin_popcountll(isLf));
    }
    lines += counted;
    checked = at;
    return true;
}

PHONEBOOK_AVX512 std::size_t CountByte(const char* p, std::size_t n, char byte) {
    const __m512i b = _mm512_set1_epi8(byte);
    std::size_t c0 = 0, c1 = 0;
    std::size_t i = 0;
    for (; n - i >= 128; i += 128) {
        c0 +=
            static_cast<std::size_t>(__builtin_popcountll(_mm512_cmpeq_epi8_mask(Load(p + i), b)));
        c1 += static_cast<std::size_t>(
            __builtin_popcountll(_mm512_cmpeq_epi8_mask(Load(p + i + 64), b)));
    }
    if (n - i >= 64) {
        c0 +=
            static_cast<std::size_t>(__builtin_popcountll(_mm512_cmpeq_epi8_mask(Load(p + i), b)));
        i += 64;
    }
    // The last bytes through a mask, so that nothing past them is read.
    if (i < n) {
        const __mmask64 rest = (~std::uint64_t{0}) >> (64 - (n - i));
        const __m512i v = _mm512_maskz_loadu_epi8(rest, p + i);
        c1 +=
            static_cast<std::size_t>(__builtin_popcountll(_mm512_mask_cmpeq_epi8_mask(rest, v, b)));
    }
    return c0 + c1;
}

PHONEBOOK_AVX512 inline std::uint64_t Is(__m512i x, unsigned char c) {
    return static_cast<std::uint64_t>(
        _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(c))));
}

PHONEBOOK_AVX512 inline LineBlock Masks(const char* p, const LineNeedle& n) {
    const __m512i v = Load(p);
    const __m512i w = Load(p + 1);
    const std::uint64_t second = n.size == 1 ? ~std::uint64_t{0} : Is(w, n.a1) | Is(w, n.b1);
    return {Is(v, '\n'), Is(v, '\r'), Is(v, 26), (Is(v, n.a0) | Is(v, n.b0)) & second};
}

PHONEBOOK_AVX512 inline std::size_t Popcount(std::uint64_t x) {
    return static_cast<std::size_t>(__builtin_popcountll(x));
}

PHONEBOOK_FIND_IN_LINES(FindInLines, PHONEBOOK_AVX512, Masks, Popcount)

PHONEBOOK_AVX512 inline std::uint64_t CrMask(const char* p) {
    return Is(Load(p), '\r');
}

PHONEBOOK_FIND_CRS(FindCrs, PHONEBOOK_AVX512, CrMask, Popcount)

}  // namespace

const Kernels& Avx512Kernels() {
    static constexpr Kernels kernels{Width::Avx512, "AVX-512",   CheckForm,
                                     CountByte,     FindInLines, FindCrs};
    return kernels;
}

}  // namespace db::scan::detail

#else

namespace db::scan::detail {
const Kernels& Avx512Kernels() {
    return ScalarKernels();
}
}  // namespace db::scan::detail

#endif
