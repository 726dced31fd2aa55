#include "database/format/search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <utility>

#include "database/format/byte_scan.h"
#include "database/format/cp1251_table.h"
#include "database/format/written_form.h"

namespace db {

namespace {

#if defined(__SSE2__)
using scan::Load;
using scan::LoadShort;
#endif

// Every key press reads the whole file and scans every field again, so the
// scan must cost little next to the reading: no allocation per field, and
// candidate starts are found by their first two bytes, sixteen starts at a
// time where the processor allows, before the rest is compared.
class Matcher {
public:
    enum class Tail { Ignored, Tested };
    Matcher(std::string_view text, bool caseFree, Tail tail = Tail::Ignored)
        : lower_(LowercaseTable()),
          text_(caseFree ? Lowercase(text) : std::string(text)),
          caseFree_(caseFree) {
        if (tail == Tail::Tested && !caseFree && text_.size() >= 4) tail_ = text_.size() - 3;
        // Each small form has at most one capital in the code page, so at
        // most two bytes compare equal to any byte of the text.
        const std::string first = Variants(0);
        const std::string second = text_.size() > 1 ? Variants(1) : first;
        a0_ = static_cast<unsigned char>(first.front());
        b0_ = static_cast<unsigned char>(first.back());
        a1_ = static_cast<unsigned char>(second.front());
        b1_ = static_cast<unsigned char>(second.back());
#if defined(__SSE2__)
        pair_ = scan::PairFilter::Of(a0_, b0_, a1_, b1_, text_.size() > 1);
        t0v_ = _mm_set1_epi8(text_[tail_]);
        t1v_ = _mm_set1_epi8(text_.size() > tail_ + 1 ? text_[tail_ + 1] : text_[tail_]);
#endif
    }

    bool Matches(std::string_view field) const {
        const std::size_t m = text_.size();
        if (m > field.size()) return false;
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
    unsigned Hits(__m128i v0, __m128i v1) const {
        return pair_.Hits16(v0, v1);
    }

public:
    // A list read from a file holds its fields in file order (name, phone,
    // the next name and so on, each behind its CR LF), and says so. Then one
    // pass over all those bytes finds the candidate starts with no branch
    // per field, and only a candidate is placed in its contact.
    void ScanInByteOrder(const ContactList& contacts, SearchField field,
                         std::vector<ContactIndex>& found) const {
        const std::size_t n = contacts.size();
        if (n == 0) return;
        // Room for every contact at once: a broad result would otherwise be
        // copied at each growth, and pages never written cost nothing.
        found.reserve(n);
        const char* const base = contacts.Bytes().data();
        const std::size_t total = contacts.EndOf(n - 1);
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(base);
        const std::size_t m = text_.size();
        const auto end = [&](std::size_t i) { return contacts.EndOf(i); };

        // Kept in registers for the loop; the members could alias `found`.
        const scan::PairFilter pair = pair_;
        const auto hits16 = [&pair](__m128i v0, __m128i v1) {
            return static_cast<std::uint64_t>(pair.Hits16(v0, v1));
        };

        std::size_t i = 0;                      // the first contact that ends after `pos`
        std::size_t pos = contacts.BeginOf(0);  // the next start to test
        while (pos < total) {
            // 64 starts at a time, so that a stretch without a candidate
            // costs one branch; 16, then the last bytes, near the end.
            std::uint64_t hits;
            std::size_t step;
            const unsigned char* p = bytes + pos;
            if (pos + 65 <= total) {
                hits = hits16(Load(p), Load(p + 1)) | hits16(Load(p + 16), Load(p + 17)) << 16 |
                       hits16(Load(p + 32), Load(p + 33)) << 32 |
                       hits16(Load(p + 48), Load(p + 49)) << 48;
                step = 64;
            } else if (pos + 17 <= total) {
                hits = hits16(Load(p), Load(p + 1));
                step = 16;
            } else {
                const __m128i v0 = LoadShort(p, total - pos);
                hits = hits16(v0, _mm_srli_si128(v0, 1)) & ((1u << (total - pos)) - 1);
                step = 16;
            }
            bool matched = false;
            for (; hits != 0 && !matched; hits &= hits - 1) {
                const std::size_t q = pos + static_cast<std::size_t>(__builtin_ctzll(hits));
                while (i < n && end(i) <= q) ++i;
                if (i == n) break;  // only past the last byte, which the mask rules out
                // The field's bytes, as the list lays them out.
                const std::size_t start =
                    field == SearchField::Name ? contacts.BeginOf(i) : contacts.PhoneOffset(i);
                const std::size_t size =
                    field == SearchField::Name ? contacts.name(i).size() : contacts.phone(i).size();
                if (q >= start && q + m <= start + size && RestMatches(bytes + q)) {
                    // Listed once: go on with the next contact.
                    found.push_back(static_cast<ContactIndex>(i));
                    pos = end(i);
                    ++i;
                    matched = true;
                }
            }
            if (!matched) pos += step;
        }
    }

    // Lists read in the written form and not indexed: their bytes are
    // scanned as lines, with no record. For each matcher, onHit(which, q,
    // line) is called for every start q where its whole text matches within
    // the bytes, in ascending order of q; `line` is the number of LFs before
    // q. The lines are counted only when a block of 64 starts holds a
    // candidate, the skipped blocks sixteen bytes at a time.
    template <std::size_t N, bool kTail, class OnHit>
    static void ScanLines(std::string_view all, const std::array<const Matcher*, N>& matchers,
                          OnHit onHit) {
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(all.data());
        const std::size_t total = all.size();
        // Kept in registers for the loop; the members could alias what
        // onHit writes.
        struct Filter {
            scan::PairFilter pair;
            __m128i t0, t1;
            std::size_t tail;  // where the tail pair stands, 0 for none
            std::size_t m;
        };
        std::array<Filter, N> filters;
        std::size_t reach = 1;  // bytes read past a block of 64 starts
        for (std::size_t i = 0; i < N; ++i) {
            const Matcher& mt = *matchers[i];
            filters[i] = {mt.pair_, mt.t0v_, mt.t1v_, mt.tail_, mt.text_.size()};
            reach = std::max(reach, mt.tail_ + 1);
        }
        // The candidates of each matcher among 64 starts. With the tail
        // tested, every text is exact and begins with the same byte, and
        // the first byte and the tail pair are tested.
        const auto blockHits = [&filters](const unsigned char* p,
                                          std::array<std::uint64_t, N>& hits) {
            hits.fill(0);
            for (int k = 0; k < 64; k += 16) {
                const __m128i v0 = Load(p + k);
                [[maybe_unused]] __m128i first;
                if constexpr (kTail) first = _mm_cmpeq_epi8(v0, filters[0].pair.a0);
                for (std::size_t i = 0; i < N; ++i) {
                    const Filter& f = filters[i];
                    unsigned h;
                    if constexpr (kTail) {
                        __m128i t =
                            _mm_and_si128(first, _mm_cmpeq_epi8(Load(p + k + f.tail), f.t0));
                        t = _mm_and_si128(t, _mm_cmpeq_epi8(Load(p + k + f.tail + 1), f.t1));
                        h = static_cast<unsigned>(_mm_movemask_epi8(t));
                    } else {
                        h = f.pair.Hits16(v0, Load(p + k + 1));
                    }
                    hits[i] |= static_cast<std::uint64_t>(h) << k;
                }
            }
        };
        const __m128i lf = _mm_set1_epi8(scan::kLf);
        const char* const chars = all.data();
        std::size_t lines = 0;    // LFs before `counted`
        std::size_t counted = 0;  // a block start
        const auto countUpTo = [&](std::size_t pos) {
            lines += scan::CountByte(chars + counted, pos - counted, scan::kLf);
            counted = pos;
        };
        std::size_t pos = 0;
        for (; pos + 64 + reach <= total; pos += 64) {
            const unsigned char* p = bytes + pos;
            std::array<std::uint64_t, N> hits;
            blockHits(p, hits);
            std::uint64_t any = 0;
            for (std::size_t i = 0; i < N; ++i) any |= hits[i];
            if (any == 0) continue;
            // The block's lines are counted at its first match.
            std::uint64_t lfs = 0;
            bool blockCounted = false;
            for (; any != 0; any &= any - 1) {
                const auto k = static_cast<unsigned>(__builtin_ctzll(any));
                const std::uint64_t bit = std::uint64_t{1} << k;
                const std::size_t q = pos + k;
                for (std::size_t i = 0; i < N; ++i) {
                    if ((hits[i] & bit) == 0 || q + filters[i].m > total) continue;
                    // The tail filter leaves the second byte untested.
                    const bool matches = kTail ? matchers[i]->ExactAt(bytes + q)
                                               : matchers[i]->RestMatches(bytes + q);
                    if (!matches) continue;
                    if (!blockCounted) {
                        countUpTo(pos);
                        lfs = scan::Mask64(chars + pos, lf);
                        blockCounted = true;
                    }
                    onHit(i, q, lines + scan::CountBits(lfs & (bit - 1)));
                }
            }
            if (blockCounted) {
                lines += scan::CountBits(lfs);
                counted = pos + 64;
            }
        }
        countUpTo(pos);
        // The last starts one by one.
        for (; pos < total; ++pos) {
            for (std::size_t i = 0; i < N; ++i)
                if (pos + filters[i].m <= total && matchers[i]->StartsAt(bytes + pos))
                    onHit(i, pos, lines);
            if (bytes[pos] == scan::kLf) ++lines;
        }
    }

    // Whether the text stands at `start` byte for byte (an exact matcher).
    bool ExactAt(const unsigned char* start) const {
        return std::memcmp(start, text_.data(), text_.size()) == 0;
    }

    // Whether the whole text stands at `start`, which has room for it.
    bool StartsAt(const unsigned char* start) const {
        const std::size_t m = text_.size();
        return (start[0] == a0_ || start[0] == b0_) &&
               (m == 1 || start[1] == a1_ || start[1] == b1_) && RestMatches(start);
    }

private:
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

    const std::array<unsigned char, 256>& lower_;
    std::string text_;  // lower-cased when the comparison is case-free
    bool caseFree_;
    // The bytes that compare equal to the text's first byte, and to its
    // second; a byte without case is both of its pair, and a one-byte text
    // has its first pair again as the second.
    unsigned char a0_ = 0, b0_ = 0, a1_ = 0, b1_ = 0;
    // For an exact text of at least four bytes that asks for it, the two
    // bytes before its last are tested too, at `tail_`: a line's last
    // character and its CR, which only a line of the right length has there.
    std::size_t tail_ = 0;
#if defined(__SSE2__)
    scan::PairFilter pair_;
    __m128i t0v_, t1v_;
#endif
};

template <class Match>
std::vector<ContactIndex> Scan(const ContactList& contacts, SearchField field, Match match) {
    std::vector<ContactIndex> found;
    const std::size_t n = contacts.size();
    if (field == SearchField::Name) {
        for (std::size_t i = 0; i < n; ++i)
            if (match(contacts.name(i))) found.push_back(static_cast<ContactIndex>(i));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (match(contacts.phone(i))) found.push_back(static_cast<ContactIndex>(i));
    }
    return found;
}

}  // namespace

namespace {

// No field of a list read in the written form holds such a text.
using written::HoldsLineBytes;

#if defined(__SSE2__)
// The contacts of a list in the written form, not indexed, whose name is
// `name` or whose phone is `phone`: the lines that are the text followed by
// CR LF, names on even lines and phones on odd ones, found in one pass.
std::vector<ContactIndex> EqualLines(const ContactList& contacts, std::string_view name,
                                     std::string_view phone) {
    std::vector<ContactIndex> found;
    const std::string_view bytes = contacts.Bytes();
    // Every line but the first is looked for with the LF before it, so that
    // only line starts are candidates.
    const auto lineText = [](std::string_view text) {
        std::string line(1, scan::kLf);
        line.append(text).append(written::kLineEnd);
        return line;
    };
    const Matcher names(lineText(name), false, Matcher::Tail::Tested);
    const Matcher phones(lineText(phone), false, Matcher::Tail::Tested);
    const bool byName = !HoldsLineBytes(name);
    const bool byPhone = !HoldsLineBytes(phone);
    if (byName &&
        bytes.substr(0, name.size() + written::kLineEnd.size()) == lineText(name).substr(1))
        found.push_back(0);
    // `which`: 0 for names, 1 for phones, as the parity of their lines.
    const auto onHit = [&](std::size_t which, std::size_t, std::size_t lfsBefore) {
        // The hit starts on the LF that ends the line before.
        const std::size_t line = lfsBefore + 1;
        if (line % 2 != which) return;
        // Ascending: a contact found by name and phone is listed once.
        const auto contact = static_cast<ContactIndex>(line / 2);
        if (found.empty() || found.back() != contact) found.push_back(contact);
    };
    if (byName && byPhone)
        Matcher::ScanLines<2, true>(bytes, {&names, &phones}, onHit);
    else if (byName)
        Matcher::ScanLines<1, true>(bytes, {&names}, onHit);
    else if (byPhone)
        Matcher::ScanLines<1, true>(
            bytes, {&phones}, [&](std::size_t, std::size_t q, std::size_t l) { onHit(1, q, l); });
    return found;
}
#endif

}  // namespace

std::vector<ContactIndex> ExactSearch(const ContactList& contacts, std::string_view name,
                                      std::string_view phone) {
#if defined(__SSE2__)
    if (contacts.layout() == ContactList::Layout::Lines) {
        return EqualLines(contacts, name, phone);
    }
#endif
    std::vector<ContactIndex> found;
    for (std::size_t i = 0; i < contacts.size(); ++i)
        if (contacts.name(i) == name || contacts.phone(i) == phone)
            found.push_back(static_cast<ContactIndex>(i));
    return found;
}

IncrementalResult IncrementalSearchFor(SearchField field, std::string_view boxText,
                                       unsigned char key) {
    IncrementalResult result;
    if (key == kBackspace) {
        // The search runs before the box deletes anything, and always drops
        // the last byte, wherever the caret or the selection is.
        if (boxText.size() <= 1) {
            result.showAll = true;
            return result;
        }
        result.text = boxText.substr(0, boxText.size() - 1);
    } else {
        // Control codes (Enter, Escape) are appended like any other byte.
        result.text.reserve(boxText.size() + 1);
        result.text.append(boxText);
        result.text.push_back(static_cast<char>(key));
        result.caseFree = field == SearchField::Name;
    }
    return result;
}

IncrementalResult IncrementalSearch(const ContactList& contacts, SearchField field,
                                    std::string_view boxText, unsigned char key) {
    IncrementalResult result = IncrementalSearchFor(field, boxText, key);
    if (result.showAll) return result;
    if (contacts.layout() == ContactList::Layout::Lines) {
        const std::string_view bytes = contacts.Bytes();
        LineSearch search(result.text, result.caseFree, field, result.matches);
        std::size_t lines = 0;
        search.Finish(bytes.data(), bytes.size(), lines);
        return result;
    }
    const Matcher matcher(result.text, result.caseFree);
#if defined(__SSE2__)
    if (contacts.layout() == ContactList::Layout::InByteOrder) {
        matcher.ScanInByteOrder(contacts, field, result.matches);
        return result;
    }
#endif
    result.matches =
        Scan(contacts, field, [&matcher](std::string_view f) { return matcher.Matches(f); });
    return result;
}

LineSearch::LineSearch(std::string_view text, bool caseFree, SearchField field,
                       std::vector<ContactIndex>& found, const scan::Kernels& kernels)
    : kernels_(kernels),
      text_(caseFree ? Lowercase(text) : std::string(text)),
      searching_(!HoldsLineBytes(text)),
      check_(kernels),
      found_(found) {
    const std::array<unsigned char, 256>& lower = LowercaseTable();
    // The bytes that compare equal to the text's byte at k: each small form
    // has at most one capital in the code page.
    const auto forms = [&](std::size_t k, unsigned char& a, unsigned char& b) {
        a = b = static_cast<unsigned char>(text_[k]);
        if (!caseFree) return;
        bool first = true;
        for (int c = 0; c < 256; ++c)
            if (lower[static_cast<std::size_t>(c)] == static_cast<unsigned char>(text_[k])) {
                if (first) a = static_cast<unsigned char>(c);
                b = static_cast<unsigned char>(c);
                first = false;
            }
    };
    needle_.text = reinterpret_cast<const unsigned char*>(text_.data());
    needle_.size = text_.size();
    needle_.lower = caseFree ? lower.data() : nullptr;
    forms(0, needle_.a0, needle_.b0);
    if (text_.size() > 1)
        forms(1, needle_.a1, needle_.b1);
    else
        needle_.a1 = needle_.a0, needle_.b1 = needle_.b0;
    needle_.parity = field == SearchField::Name ? 0 : 1;
}

void LineSearch::Advance(const char* data, std::size_t filled) {
    if (!searching_) {
        check_.Advance(data, filled);
    } else if (scan_.ok) {
        kernels_.findInLines(data, filled, needle_, scan_, found_);
    }
}

bool LineSearch::StartsAt(const unsigned char* q) const {
    for (std::size_t k = 0; k < needle_.size; ++k)
        if ((needle_.lower != nullptr ? needle_.lower[q[k]] : q[k]) != needle_.text[k])
            return false;
    return true;
}

bool LineSearch::Finish(const char* data, std::size_t size, std::size_t& lines) {
    bool holds;
    if (!searching_) {
        holds = check_.Finish(data, size);
        lines = check_.lines();
    } else {
        Advance(data, size);
        // The last bytes one by one, as the kernels would take them.
        const auto* u = reinterpret_cast<const unsigned char*>(data);
        scan::LineScan& s = scan_;
        for (std::size_t q = s.from; s.ok && q < size; ++q) {
            const char c = data[q];
            if ((c == scan::kLf) != (s.carryCr != 0) || c == scan::kEndMark) {
                s.ok = false;
                break;
            }
            if (!s.skip && (s.lines & 1) == needle_.parity && q + needle_.size <= size &&
                StartsAt(u + q)) {
                found_.push_back(static_cast<ContactIndex>(s.lines / 2));
                s.skip = true;
            }
            if (c == scan::kLf) {
                ++s.lines;
                s.skip = false;
            }
            s.carryCr = c == scan::kCr ? 1 : 0;
        }
        s.from = size;
        holds = s.ok && (size == 0 || data[size - 1] == scan::kLf);
        lines = s.lines;
    }
    if (!holds || lines % 2 != 0) found_.clear();
    return holds;
}

}  // namespace db
