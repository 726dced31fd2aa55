#include "database/search.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>

#include "database/lowercase.h"

namespace db {

namespace {

constexpr unsigned char kBackspace = 8;

// Every key press reads the whole file and scans every field again, so the
// scan must cost little next to the reading: no allocation per field, and
// candidate starts are found by their first two bytes, sixteen starts at a
// time where the processor allows, before the rest is compared.
class Matcher {
public:
    Matcher(std::string_view text, bool caseFree)
        : lower_(LowercaseTable()),
          text_(caseFree ? Lowercase(text) : std::string(text)),
          caseFree_(caseFree) {
        const std::string first = Variants(0);
        const std::string second = text_.size() > 1 ? Variants(1) : first;
        pairs_ = first.size() <= 2 && second.size() <= 2;
        a0_ = static_cast<unsigned char>(first.front());
        b0_ = static_cast<unsigned char>(first.back());
        a1_ = static_cast<unsigned char>(second.front());
        b1_ = static_cast<unsigned char>(second.back());
#if defined(__SSE2__)
        a0v_ = _mm_set1_epi8(static_cast<char>(a0_));
        b0v_ = _mm_set1_epi8(static_cast<char>(b0_));
        a1v_ = _mm_set1_epi8(static_cast<char>(a1_));
        b1v_ = _mm_set1_epi8(static_cast<char>(b1_));
#endif
    }

    bool Matches(std::string_view field) const {
        const std::size_t m = text_.size();
        if (m > field.size()) return false;
        // Lower-casing has never given more than two bytes one small form;
        // should a table ever do so, compare through the table instead.
        if (!pairs_) return MatchesThroughTable(field);
        const unsigned char* f = reinterpret_cast<const unsigned char*>(field.data());
        const std::size_t length = field.size();
        const std::size_t starts = length - m + 1;
#if defined(__SSE2__)
        if (length <= 16) {
            // Loaded in pieces that stay inside the field, and shifted by
            // one byte in the register for the second bytes.
            const __m128i v0 = LoadShort(f, length);
            return CandidatesMatch(f, 0, Hits(v0, _mm_srli_si128(v0, 1)), starts);
        }
        const std::size_t span = m > 1 ? 17 : 16;  // bytes read for sixteen starts
        std::size_t p = 0;
        for (; p + span <= length && p < starts; p += 16)
            if (CandidatesMatch(f, p, Hits(Load(f + p), Load(f + p + 1)), starts)) return true;
        if (p >= starts) return false;
        // The last starts by a block that ends at the field's end.
        p = length - span;
        return CandidatesMatch(f, p, Hits(Load(f + p), Load(f + p + 1)), starts);
#else
        for (std::size_t p = 0; p < starts; ++p) {
            const bool first = f[p] == a0_ || f[p] == b0_;
            if (first && (m == 1 || ((f[p + 1] == a1_ || f[p + 1] == b1_) && RestMatches(f + p))))
                return true;
        }
        return false;
#endif
    }

private:
    // Every byte that compares equal to the text's byte at `k`.
    std::string Variants(std::size_t k) const {
        const unsigned char t = static_cast<unsigned char>(text_[k]);
        if (!caseFree_) return std::string(1, static_cast<char>(t));
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            if (lower_[b] == t) bytes.push_back(static_cast<char>(b));
        return bytes;
    }
#if defined(__SSE2__)
    static __m128i Load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    // The bytes of a field of at most 16 bytes in the low lanes, without
    // reading past it: two overlapping loads, the second shifted into place.
    static __m128i LoadShort(const unsigned char* f, std::size_t length) {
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
            for (std::size_t k = 0; k < length; ++k)
                low |= static_cast<std::uint64_t>(f[k]) << (8 * k);
        }
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    }

    // One bit per start whose first two bytes (for a one-byte text, first
    // byte) compare equal: v0 holds the bytes at the starts, v1 the next ones.
    unsigned Hits(__m128i v0, __m128i v1) const {
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v0, a0v_), _mm_cmpeq_epi8(v0, b0v_));
        if (text_.size() > 1)
            hits = _mm_and_si128(hits,
                                 _mm_or_si128(_mm_cmpeq_epi8(v1, a1v_), _mm_cmpeq_epi8(v1, b1v_)));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }

    // Compares the rest at each start p + bit of `hits` that lies below `starts`.
    bool CandidatesMatch(const unsigned char* f, std::size_t p, unsigned hits,
                         std::size_t starts) const {
        if (starts - p < 16) hits &= (1u << (starts - p)) - 1;
        for (; hits != 0; hits &= hits - 1)
            if (RestMatches(f + p + static_cast<std::size_t>(__builtin_ctz(hits)))) return true;
        return false;
    }
#endif

    // The bytes after the first two of a candidate start.
    bool RestMatches(const unsigned char* start) const {
        const std::size_t m = text_.size();
        if (m <= 2) return true;
        if (!caseFree_) return std::memcmp(start + 2, text_.data() + 2, m - 2) == 0;
        for (std::size_t k = 2; k < m; ++k)
            if (lower_[start[k]] != static_cast<unsigned char>(text_[k])) return false;
        return true;
    }

    bool MatchesThroughTable(std::string_view field) const {
        for (std::size_t p = 0; p + text_.size() <= field.size(); ++p) {
            std::size_t k = 0;
            while (k < text_.size() && (caseFree_ ? lower_[static_cast<unsigned char>(field[p + k])]
                                                  : static_cast<unsigned char>(field[p + k])) ==
                                           static_cast<unsigned char>(text_[k]))
                ++k;
            if (k == text_.size()) return true;
        }
        return false;
    }

    const std::array<unsigned char, 256>& lower_;
    std::string text_;  // lower-cased when the comparison is case-free
    bool caseFree_;
    // The (at most two) bytes that compare equal to the text's first byte,
    // and to its second; both the first byte again for a one-byte text.
    bool pairs_ = true;
    unsigned char a0_ = 0, b0_ = 0, a1_ = 0, b1_ = 0;
#if defined(__SSE2__)
    __m128i a0v_, b0v_, a1v_, b1v_;
#endif
};

template <class Match>
std::vector<std::size_t> Scan(const ContactList& contacts, SearchField field, Match match) {
    std::vector<std::size_t> found;
    const std::size_t n = contacts.size();
    if (field == SearchField::Name) {
        for (std::size_t i = 0; i < n; ++i)
            if (match(contacts.name(i))) found.push_back(i);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (match(contacts.phone(i))) found.push_back(i);
    }
    return found;
}

}  // namespace

std::vector<std::size_t> ExactSearch(const ContactList& contacts, std::string_view name,
                                     std::string_view phone) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < contacts.size(); ++i)
        if (contacts.name(i) == name || contacts.phone(i) == phone) found.push_back(i);
    return found;
}

IncrementalResult IncrementalSearch(const ContactList& contacts, SearchField field,
                                    std::string_view boxText, unsigned char key) {
    IncrementalResult result;
    std::string text;
    bool caseFree = true;
    if (key == kBackspace) {
        // The search runs before the box deletes anything, and always drops
        // the last byte, wherever the caret or the selection is.
        if (boxText.size() <= 1) {
            result.showAll = true;
            return result;
        }
        text = boxText.substr(0, boxText.size() - 1);
    } else {
        // Control codes (Enter, Escape) are appended like any other byte.
        text.reserve(boxText.size() + 1);
        text.append(boxText);
        text.push_back(static_cast<char>(key));
        caseFree = field == SearchField::Name;
    }

    const Matcher matcher(text, caseFree);
    result.matches =
        Scan(contacts, field, [&matcher](std::string_view f) { return matcher.Matches(f); });
    return result;
}

}  // namespace db
