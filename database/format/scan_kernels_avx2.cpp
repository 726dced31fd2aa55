// The kernels 32 bytes at a time, for processors with AVX2. Only these
// functions are compiled for it (by their target attribute), and they run
// only where the processor was asked first.
#include "database/format/scan_find_crs.h"
#include "database/format/scan_find_in_lines.h"
#include "database/format/scan_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

// Tests the form of lines, counts a byte and finds text 32 bytes to a register, two registers
// making the 64-bit mask of a block. CheckForm and CountByte keep counts in byte lanes and empty
// them through Sum before a lane can overflow. Masks and CrMask turn a block into bits, from which
// the two macros, with Popcount, build FindInLines and FindCrs. Avx2Kernels hands out the four
// kernels as one constant table, or the scalar table on other processors.
#define PHONEBOOK_AVX2 __attribute__((target("avx2")))
#define PHONEBOOK_AVX2_COUNT __attribute__((target("avx2,popcnt")))

namespace db::scan::detail {

namespace {

PHONEBOOK_AVX2 inline __m256i Load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The sum of absolute differences from zero gives one total per eight lanes, at most 8 * 255 =
// 2040; the four totals are added.
PHONEBOOK_AVX2 inline std::size_t Sum(__m256i lanes) {
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    return static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
}

// `checked` must be at least 1, since the byte before each position is read. Only whole blocks of
// 64 are taken, so up to 63 bytes stay for the caller. On false, groups that passed earlier remain
// in `checked` and `lines`, and the failing group is in neither.
PHONEBOOK_AVX2 bool CheckForm(const char* data, std::size_t& checked, std::size_t end,
                              std::size_t& lines) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i mark = _mm256_set1_epi8(26);
    while (checked + 64 <= end) {
        // Each lane counts at most two LFs a block: 127 blocks stay below 256.
        __m256i lanes = _mm256_setzero_si256();
        __m256i bad = _mm256_setzero_si256();
        std::size_t at = checked;
        for (int blocks = 0; blocks < 127 && at + 64 <= end; ++blocks, at += 64) {
            const char* p = data + at;
            for (int k = 0; k < 64; k += 32) {
                const __m256i v = Load(p + k);
                const __m256i isLf = _mm256_cmpeq_epi8(v, lf);
                const __m256i afterCr = _mm256_cmpeq_epi8(Load(p + k - 1), cr);
                // The xor leaves a byte set where just one of the two holds: an LF without a CR
                // before it, or a byte after a CR that is no LF. In "a\r\n" the LF has both, so it
                // cancels out.
                bad = _mm256_or_si256(bad, _mm256_or_si256(_mm256_xor_si256(isLf, afterCr),
                                                           _mm256_cmpeq_epi8(v, mark)));
                lanes = _mm256_sub_epi8(lanes, isLf);
            }
        }
        if (_mm256_movemask_epi8(bad) != 0) return false;
        lines += Sum(lanes);
        checked = at;
    }
    return true;
}

PHONEBOOK_AVX2 std::size_t CountByte(const char* p, std::size_t n, char byte) {
    const __m256i b = _mm256_set1_epi8(byte);
    std::size_t count = 0;
    std::size_t i = 0;
    while (n - i >= 128) {
        // A lane gains at most one per round, so 255 rounds are the limit before Sum. With n =
        // 40000 the first pass takes 255 blocks, the second 57, and the 64 bytes left go to the
        // loop of 32.
        const std::size_t blocks = (n - i) / 128 < 255 ? (n - i) / 128 : 255;
        const std::size_t stop = i + 128 * blocks;
        __m256i l0 = _mm256_setzero_si256(), l1 = l0, l2 = l0, l3 = l0;
        for (; i < stop; i += 128) {
            l0 = _mm256_sub_epi8(l0, _mm256_cmpeq_epi8(Load(p + i), b));
            l1 = _mm256_sub_epi8(l1, _mm256_cmpeq_epi8(Load(p + i + 32), b));
            l2 = _mm256_sub_epi8(l2, _mm256_cmpeq_epi8(Load(p + i + 64), b));
            l3 = _mm256_sub_epi8(l3, _mm256_cmpeq_epi8(Load(p + i + 96), b));
        }
        count += Sum(l0) + Sum(l1) + Sum(l2) + Sum(l3);
    }
    if (n - i >= 32) {
        __m256i lanes = _mm256_setzero_si256();
        for (; n - i >= 32; i += 32)
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(Load(p + i), b));
        count += Sum(lanes);
    }
    for (; i < n; ++i) count += p[i] == byte ? 1 : 0;
    return count;
}

PHONEBOOK_AVX2 inline std::uint64_t Mask64(__m256i lo, __m256i hi) {
    // The mask comes back as a signed int; without the unsigned step, a match at byte 31 would
    // spread ones over the upper half.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

PHONEBOOK_AVX2 inline LineBlock Masks(const char* p, const LineNeedle& n) {
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    const __m256i mark = _mm256_set1_epi8(26);
    const __m256i a0 = _mm256_set1_epi8(static_cast<char>(n.a0));
    const __m256i b0 = _mm256_set1_epi8(static_cast<char>(n.b0));
    const __m256i a1 = _mm256_set1_epi8(static_cast<char>(n.a1));
    const __m256i b1 = _mm256_set1_epi8(static_cast<char>(n.b1));
    // For a one-byte text, all ones here make the test of the second byte pass everywhere.
    const __m256i any = n.size == 1 ? _mm256_set1_epi8(-1) : _mm256_setzero_si256();
    __m256i l[2], c[2], m[2], h[2];
    for (int k = 0; k < 2; ++k) {
        const __m256i v = Load(p + 32 * k);
        // The same block one byte later, so each lane holds the byte after its start; the last
        // load reads p[64], which must be readable.
        const __m256i w = Load(p + 32 * k + 1);
        l[k] = _mm256_cmpeq_epi8(v, lf);
        c[k] = _mm256_cmpeq_epi8(v, cr);
        m[k] = _mm256_cmpeq_epi8(v, mark);
        h[k] = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, a0), _mm256_cmpeq_epi8(v, b0)),
                                _mm256_or_si256(any, _mm256_or_si256(_mm256_cmpeq_epi8(w, a1),
                                                                     _mm256_cmpeq_epi8(w, b1))));
    }
    return {Mask64(l[0], l[1]), Mask64(c[0], c[1]), Mask64(m[0], m[1]), Mask64(h[0], h[1])};
}

PHONEBOOK_AVX2_COUNT inline std::size_t Popcount(std::uint64_t x) {
    return static_cast<std::size_t>(__builtin_popcountll(x));
}

PHONEBOOK_FIND_IN_LINES(FindInLines, PHONEBOOK_AVX2_COUNT, Masks, Popcount)

PHONEBOOK_AVX2 inline std::uint64_t CrMask(const char* p) {
    const __m256i cr = _mm256_set1_epi8('\r');
    return Mask64(_mm256_cmpeq_epi8(Load(p), cr), _mm256_cmpeq_epi8(Load(p + 32), cr));
}

PHONEBOOK_FIND_CRS(FindCrs, PHONEBOOK_AVX2_COUNT, CrMask, Popcount)

}  // namespace

const Kernels& Avx2Kernels() {
    static constexpr Kernels kernels{Width::Avx2, "AVX2",      CheckForm,
                                     CountByte,   FindInLines, FindCrs};
    return kernels;
}

}  // namespace db::scan::detail

#else

namespace db::scan::detail {
const Kernels& Avx2Kernels() {
    return ScalarKernels();
}
}  // namespace db::scan::detail

#endif
