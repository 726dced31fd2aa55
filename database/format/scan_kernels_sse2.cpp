// The kernels sixteen bytes at a time, which every x86-64 processor runs.
#include "database/format/scan_find_crs.h"
#include "database/format/scan_find_in_lines.h"
#include "database/format/scan_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include <cstdint>

// Runs the kernels on sixteen-byte registers, so a block of 64 takes four loads. CheckForm and
// CountByte gather counts in byte lanes over a group of blocks and empty them through Sum. Mask64
// joins four register results into one word for Masks and CrMask, and the macros build FindInLines
// and FindCrs from those. Where the processor is not x86, Sse2Kernels returns the scalar table.
#define PHONEBOOK_SSE2 __attribute__((target("sse2")))

namespace db::scan::detail {

namespace {

PHONEBOOK_SSE2 inline __m128i Load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

PHONEBOOK_SSE2 inline std::size_t Sum(__m128i lanes) {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    // Each half's sum is at most 8 * 255 = 2040, so its low 32 bits hold it whole; the shift by
    // eight bytes brings the upper half down.
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// A block's bytes are wrong where being an LF and following a CR differ,
// or where a byte 26 stands; the test is made once per group of blocks.
PHONEBOOK_SSE2 bool CheckForm(const char* data, std::size_t& checked, std::size_t end,
                              std::size_t& lines) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i mark = _mm_set1_epi8(26);
    while (checked + 64 <= end) {
        // Each lane counts at most four LFs a block: 63 blocks stay below 256.
        __m128i lanes = _mm_setzero_si128();
        __m128i bad = _mm_setzero_si128();
        std::size_t at = checked;
        for (int blocks = 0; blocks < 63 && at + 64 <= end; ++blocks, at += 64) {
            const char* p = data + at;
            for (int k = 0; k < 64; k += 16) {
                const __m128i v = Load(p + k);
                const __m128i isLf = _mm_cmpeq_epi8(v, lf);
                // The load one byte back puts each byte's predecessor in its lane, also across
                // register and block borders, so data[checked - 1] must exist.
                const __m128i afterCr = _mm_cmpeq_epi8(Load(p + k - 1), cr);
                bad = _mm_or_si128(
                    bad, _mm_or_si128(_mm_xor_si128(isLf, afterCr), _mm_cmpeq_epi8(v, mark)));
                // An equal byte is 0xFF, that is -1, so subtracting it adds one to its lane.
                lanes = _mm_sub_epi8(lanes, isLf);
            }
        }
        // Leaves before `lines` and `checked` change, so a failed group counts for nothing, while
        // the groups before it stay counted.
        if (_mm_movemask_epi8(bad) != 0) return false;
        lines += Sum(lanes);
        checked = at;
    }
    return true;
}

// Four counters, so that the additions do not wait on each other; each lane
// counts up to 255 before the lanes are summed.
PHONEBOOK_SSE2 std::size_t CountByte(const char* p, std::size_t n, char byte) {
    const __m128i b = _mm_set1_epi8(byte);
    std::size_t count = 0;
    std::size_t i = 0;
    while (n - i >= 64) {
        // With n = 20000, 312 blocks fit: the first pass takes 255, the second 57, and the 32
        // bytes left go through the loop of sixteen.
        const std::size_t blocks = (n - i) / 64 < 255 ? (n - i) / 64 : 255;
        const std::size_t stop = i + 64 * blocks;
        __m128i l0 = _mm_setzero_si128(), l1 = l0, l2 = l0, l3 = l0;
        for (; i < stop; i += 64) {
            l0 = _mm_sub_epi8(l0, _mm_cmpeq_epi8(Load(p + i), b));
            l1 = _mm_sub_epi8(l1, _mm_cmpeq_epi8(Load(p + i + 16), b));
            l2 = _mm_sub_epi8(l2, _mm_cmpeq_epi8(Load(p + i + 32), b));
            l3 = _mm_sub_epi8(l3, _mm_cmpeq_epi8(Load(p + i + 48), b));
        }
        count += Sum(l0) + Sum(l1) + Sum(l2) + Sum(l3);
    }
    // Fewer than 64 bytes are left, so a lane gains at most three here and one Sum is enough.
    if (n - i >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (; n - i >= 16; i += 16) lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Load(p + i), b));
        count += Sum(lanes);
    }
    for (; i < n; ++i) count += p[i] == byte ? 1 : 0;
    return count;
}

PHONEBOOK_SSE2 inline std::uint64_t Mask64(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    // Bit j of the result is byte j of the block: a match in byte 5 of m2 sets bit 32 + 5 = 37.
    // Widening comes before the shifts, since 32 and 48 are too far for a 32-bit value.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m0))) |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m1))) << 16 |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m2))) << 32 |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m3))) << 48;
}

PHONEBOOK_SSE2 inline LineBlock Masks(const char* p, const LineNeedle& n) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), mark = _mm_set1_epi8(26);
    const __m128i a0 = _mm_set1_epi8(static_cast<char>(n.a0));
    const __m128i b0 = _mm_set1_epi8(static_cast<char>(n.b0));
    const __m128i a1 = _mm_set1_epi8(static_cast<char>(n.a1));
    const __m128i b1 = _mm_set1_epi8(static_cast<char>(n.b1));
    const __m128i any = n.size == 1 ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    __m128i l[4], c[4], m[4], h[4];
    for (int k = 0; k < 4; ++k) {
        const __m128i v = Load(p + 16 * k);
        const __m128i w = Load(p + 16 * k + 1);
        l[k] = _mm_cmpeq_epi8(v, lf);
        c[k] = _mm_cmpeq_epi8(v, cr);
        m[k] = _mm_cmpeq_epi8(v, mark);
        // A hit means only that the first two bytes fit, each in either of its two forms; the
        // bytes after them are not compared here.
        h[k] = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, a0), _mm_cmpeq_epi8(v, b0)),
            _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(w, a1), _mm_cmpeq_epi8(w, b1))));
    }
    return {Mask64(l[0], l[1], l[2], l[3]), Mask64(c[0], c[1], c[2], c[3]),
            Mask64(m[0], m[1], m[2], m[3]), Mask64(h[0], h[1], h[2], h[3])};
}

// The sse2 target does not include popcnt, so the bits are counted by CountBits and not by a local
// Popcount.
PHONEBOOK_FIND_IN_LINES(FindInLines, PHONEBOOK_SSE2, Masks, CountBits)

PHONEBOOK_SSE2 inline std::uint64_t CrMask(const char* p) {
    const __m128i cr = _mm_set1_epi8('\r');
    return Mask64(_mm_cmpeq_epi8(Load(p), cr), _mm_cmpeq_epi8(Load(p + 16), cr),
                  _mm_cmpeq_epi8(Load(p + 32), cr), _mm_cmpeq_epi8(Load(p + 48), cr));
}

PHONEBOOK_FIND_CRS(FindCrs, PHONEBOOK_SSE2, CrMask, CountBits)

}  // namespace

const Kernels& Sse2Kernels() {
    static constexpr Kernels kernels{Width::Sse2, "SSE2",      CheckForm,
                                     CountByte,   FindInLines, FindCrs};
    return kernels;
}

}  // namespace db::scan::detail

#else

namespace db::scan::detail {
const Kernels& Sse2Kernels() {
    return ScalarKernels();
}
}  // namespace db::scan::detail

#endif
