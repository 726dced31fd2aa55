// The loop that lists where the CRs stand, written once and compiled by
// each kernel for its own vectors: CR_MASK(p) gives one bit per CR among
// the 64 bytes at p, POPCOUNT counts the bits of a mask. A macro, like the
// search's block loop, so that both are instructions in line, compiled for
// the width of the kernel that expands it.
#pragma once

#include <cstddef>
#include <cstdint>

// Each block's first four positions go out whether it has them or not, and
// only the count moves on: a loop per CR, whose end the processor cannot
// foresee, would cost more than the records made from them. A block of a
// file in the written form holds three CRs on the average. The top bit
// keeps an empty mask's count from reaching past it.
#define PHONEBOOK_FIND_CRS(NAME, TARGET, CR_MASK, POPCOUNT)                                \
    TARGET std::size_t NAME(const char* data, std::size_t from, std::size_t to,            \
                            std::size_t* out) {                                            \
        constexpr std::uint64_t kTop = std::uint64_t{1} << 63;                             \
        std::size_t n = 0;                                                                 \
        std::size_t block = from;                                                          \
        for (; block + 64 <= to; block += 64) {                                            \
            std::uint64_t cr = CR_MASK(data + block);                                      \
            const std::size_t count = POPCOUNT(cr);                                        \
            for (std::size_t k = 0; k < 4; ++k) {                                          \
                out[n + k] = block + static_cast<std::size_t>(__builtin_ctzll(cr | kTop)); \
                cr &= cr - 1;                                                              \
            }                                                                              \
            for (std::size_t k = 4; k < count; ++k) {                                      \
                out[n + k] = block + static_cast<std::size_t>(__builtin_ctzll(cr));        \
                cr &= cr - 1;                                                              \
            }                                                                              \
            n += count;                                                                    \
        }                                                                                  \
        for (; block < to; ++block)                                                        \
            if (data[block] == '\r') out[n++] = block;                                     \
        return n;                                                                          \
    }
