// Vectorised scans over the bytes of a database file, shared by the parser,
// the list that indexes a file in place and the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "database/format/scan_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace db::scan {

inline constexpr char kLf = '\n';
inline constexpr char kCr = '\r';
inline constexpr char kEndMark = 26;

inline bool IsLineByte(char c) {
    return c == kLf || c == kCr || c == kEndMark;
}

#if defined(__SSE2__)
inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The bytes of a run of at most 16 bytes in the low lanes, without reading
// past it: two overlapping loads, the second shifted into place.
inline __m128i LoadShort(const unsigned char* f, std::size_t length) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (length >= 8) {
        std::uint64_t tail;
        std::memcpy(&low, f, 8);
        std::memcpy(&tail, f + length - 8, 8);
        if (length > 8) high = tail >> (8 * (16 - length));
    } else if (length >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, f, 4);
        std::memcpy(&tail, f + length - 4, 4);
        low = head | (static_cast<std::uint64_t>(tail) >> (8 * (8 - length))) << 32;
    } else {
        for (std::size_t k = 0; k < length; ++k) low |= static_cast<std::uint64_t>(f[k]) << (8 * k);
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// Candidate starts of a text by its first two bytes, each of which may
// stand in two forms (the two cases of a letter; a byte without case is
// both of its pair). A one-byte text tests its first byte only.
struct PairFilter {
    __m128i a0, b0, a1, b1;
    bool twoBytes;

    static PairFilter Of(unsigned char a0, unsigned char b0, unsigned char a1, unsigned char b1,
                         bool twoBytes) {
        const auto all = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
        return {all(a0), all(b0), all(a1), all(b1), twoBytes};
    }
    // One bit per start whose bytes compare equal: v0 holds the bytes at
    // sixteen starts, v1 the bytes behind them.
    unsigned Hits16(__m128i v0, __m128i v1) const {
        __m128i h = _mm_or_si128(_mm_cmpeq_epi8(v0, a0), _mm_cmpeq_epi8(v0, b0));
        if (twoBytes)
            h = _mm_and_si128(h, _mm_or_si128(_mm_cmpeq_epi8(v1, a1), _mm_cmpeq_epi8(v1, b1)));
        return static_cast<unsigned>(_mm_movemask_epi8(h));
    }
    // The same for the 64 starts at p, reading 65 bytes.
    std::uint64_t Hits64(const void* at) const {
        const char* p = static_cast<const char*>(at);
        std::uint64_t hits = 0;
        for (int k = 0; k < 64; k += 16)
            hits |= static_cast<std::uint64_t>(Hits16(Load(p + k), Load(p + k + 1))) << k;
        return hits;
    }
};

// One bit per byte of the 16 at p that is LF, CR or 26.
inline unsigned LineBytes16(const char* p) {
    const __m128i v = Load(p);
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kLf)), _mm_cmpeq_epi8(v, _mm_set1_epi8(kCr))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8(kEndMark)));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first LF, CR or byte 26 in [p, end), or end. Most lines hold none of
// them but their CR LF, so this one scan usually finds the line end.
inline const char* FindLineByte(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const unsigned mask = LineBytes16(p);
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (IsLineByte(*p)) return p;
    return end;
}

// The bits set. Written out, because the baseline processor has no
// population count instruction and the compiler's fallback is a call.
inline std::size_t CountBits(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((x * 0x0101010101010101ULL) >> 56);
}

#if defined(__SSE2__)
// One bit per byte of the 64 at p that is `byte`.
inline std::uint64_t Mask64(const char* p, __m128i byte) {
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p + 16 * k), byte)));
        mask |= static_cast<std::uint64_t>(m) << (16 * k);
    }
    return mask;
}
#endif

// How many of the n bytes at p are `byte`, with the widest vectors the
// processor has.
inline std::size_t CountByte(const char* p, std::size_t n, char byte) {
    return Active().countByte(p, n, byte);
}

// Checks bytes for the written form of a database file (CR LF after every
// line, no other CR or LF, no byte 26) as they arrive, so that each chunk
// is checked while it is still in the cache, and counts the lines. The
// form holds when every byte is an LF exactly when the byte before it is a
// CR, none is a byte 26, and the last is an LF.
class WrittenFormCheck {
public:
    // With the widest vectors the processor has, or with the kernels given.
    WrittenFormCheck() : kernels_(&Active()) {}
    explicit WrittenFormCheck(const Kernels& kernels) : kernels_(&kernels) {}

    // Checks the whole 64-byte blocks of data[0, end) not checked yet.
    void Advance(const char* data, std::size_t end) {
        if (!ok_) return;
        if (checked_ == 0) {
            // The first bytes have no byte before them.
            if (end < 64) return;
            Bytes(data, 64);
            if (!ok_) return;
        }
        ok_ = kernels_->checkForm(data, checked_, end, lines_);
    }
    // Checks the rest of data[0, size): whether all of it is in the form.
    bool Finish(const char* data, std::size_t size) {
        Advance(data, size);
        Bytes(data, size);
        return ok_ && (size == 0 || data[size - 1] == kLf);
    }
    std::size_t lines() const { return lines_; }

private:
    // Checks data[checked_, end) one byte at a time.
    void Bytes(const char* data, std::size_t end) {
        for (; ok_ && checked_ < end; ++checked_) {
            const char c = data[checked_];
            const bool afterCr = checked_ > 0 && data[checked_ - 1] == kCr;
            if ((c == kLf) != afterCr || c == kEndMark) ok_ = false;
            if (c == kLf) ++lines_;
        }
    }

    const Kernels* kernels_;
    std::size_t checked_ = 0;
    std::size_t lines_ = 0;
    bool ok_ = true;
};

// Calls at(offset) for every LF, CR and byte 26 of `bytes`, in order, 64
// bytes to a test where the processor allows; stops as soon as at returns
// false, and then returns false.
template <class At>
bool ForEachLineByte(std::string_view bytes, At at) {
    const char* const base = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
#if defined(__SSE2__)
    for (; pos + 64 <= size; pos += 64) {
        const char* p = base + pos;
        std::uint64_t mask = static_cast<std::uint64_t>(LineBytes16(p)) |
                             static_cast<std::uint64_t>(LineBytes16(p + 16)) << 16 |
                             static_cast<std::uint64_t>(LineBytes16(p + 32)) << 32 |
                             static_cast<std::uint64_t>(LineBytes16(p + 48)) << 48;
        for (; mask != 0; mask &= mask - 1)
            if (!at(pos + static_cast<std::size_t>(__builtin_ctzll(mask)))) return false;
    }
#endif
    for (; pos < size; ++pos)
        if (IsLineByte(base[pos]) && !at(pos)) return false;
    return true;
}

}  // namespace db::scan
