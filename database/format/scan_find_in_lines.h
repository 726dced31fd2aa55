// The block loop of the search over a file in the written form, written
// once and compiled by each kernel for its own vectors: MASKS(p, needle)
// gives a LineBlock for the 64 bytes at p (reading p[64] for the second
// bytes), POPCOUNT counts the bits of a mask. A macro, not a template, so
// that the masks and the counts are instructions in line, compiled for the
// width of the kernel that expands it.
#pragma once

#include <cstdint>
#include <cstring>

#include "database/format/byte_scan.h"
#include "database/format/scan_kernels.h"

namespace db::scan::detail {

// The masks of one block of 64 bytes: its LFs, its CRs, its bytes 26, and
// the starts whose first two bytes are the text's.
struct LineBlock {
    std::uint64_t lf, cr, mark, hits;
};

// Whether the bytes of a candidate behind its first two are the text's.
inline bool RestMatches(const unsigned char* q, const LineNeedle& n) {
    if (n.size <= 2) return true;
    if (n.lower == nullptr) return std::memcmp(q + 2, n.text + 2, n.size - 2) == 0;
    for (std::size_t k = 2; k < n.size; ++k)
        if (n.lower[q[k]] != n.text[k]) return false;
    return true;
}

}  // namespace db::scan::detail

// The hits of a block are taken in order; a hit on a line of the other kind
// or that fails the rest costs its bit. After a match the hits up to the
// line's LF go; a line that goes on past the block is skipped in the next
// ones up to their first LF.
#define PHONEBOOK_FIND_IN_LINES(NAME, TARGET, MASKS, POPCOUNT)                                   \
    TARGET void NAME(const char* data, std::size_t to, const LineNeedle& needle, LineScan& scan, \
                     std::vector<ContactIndex>& found) {                                         \
        const auto* u = reinterpret_cast<const unsigned char*>(data);                            \
        const std::size_t reach = needle.size;                                                   \
        std::size_t from = scan.from, lines = scan.lines;                                        \
        std::uint64_t carryCr = scan.carryCr;                                                    \
        bool skip = scan.skip;                                                                   \
        for (; from + 64 + reach <= to; from += 64) {                                            \
            const LineBlock b = MASKS(data + from, needle);                                      \
            const std::uint64_t afterCr = b.cr << 1 | carryCr;                                   \
            if (((b.lf ^ afterCr) | b.mark) != 0) {                                              \
                scan.ok = false;                                                                 \
                break;                                                                           \
            }                                                                                    \
            carryCr = b.cr >> 63;                                                                \
            std::uint64_t hits = b.hits;                                                         \
            if (skip && hits != 0) {                                                             \
                hits = b.lf == 0 ? 0 : hits & ~((b.lf & (0 - b.lf)) * 2 - 1);                    \
            }                                                                                    \
            if (skip && b.lf != 0) skip = false;                                                 \
            while (hits != 0) {                                                                  \
                const unsigned k = static_cast<unsigned>(__builtin_ctzll(hits));                 \
                const std::uint64_t below = (std::uint64_t{2} << k) - 1;                         \
                const std::size_t line = lines + POPCOUNT(b.lf & (below >> 1));                  \
                if ((line & 1) == needle.parity && RestMatches(u + from + k, needle)) {          \
                    found.push_back(static_cast<ContactIndex>(line / 2));                        \
                    const std::uint64_t later = b.lf & ~below;                                   \
                    if (later == 0) {                                                            \
                        skip = true;                                                             \
                        break;                                                                   \
                    }                                                                            \
                    hits &= ~((later & (0 - later)) * 2 - 1);                                    \
                    continue;                                                                    \
                }                                                                                \
                hits &= hits - 1;                                                                \
            }                                                                                    \
            lines += POPCOUNT(b.lf);                                                             \
        }                                                                                        \
        scan.from = from;                                                                        \
        scan.lines = lines;                                                                      \
        scan.carryCr = carryCr;                                                                  \
        scan.skip = skip;                                                                        \
    }
