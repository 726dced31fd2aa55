#include "database/search.h"

#include <cstring>
#include <string>

#include "database/lowercase.h"

namespace db {

namespace {

constexpr unsigned char kBackspace = 8;

// Every key press reads the whole file and scans every field again, so the
// scan must cost little next to the reading: no allocation per field, and
// the first byte of the search text is looked for before anything else.

// Byte-for-byte occurrence of `text` wholly inside `field`.
bool ContainsExact(std::string_view field, std::string_view text) {
    if (text.size() > field.size()) return false;
    const char* p = field.data();
    const char* const lastStart = field.data() + (field.size() - text.size());
    const char first = text[0];
    const std::size_t rest = text.size() - 1;
    while (p <= lastStart) {
        const void* hit = std::memchr(p, first, static_cast<std::size_t>(lastStart - p) + 1);
        if (hit == nullptr) return false;
        p = static_cast<const char*>(hit);
        if (rest == 0 || std::memcmp(p + 1, text.data() + 1, rest) == 0) return true;
        ++p;
    }
    return false;
}

// Occurrence of an already lower-cased `lowered` in `field`, lower-casing the
// field's bytes through the table as they are compared.
class CaseFreeMatcher {
public:
    explicit CaseFreeMatcher(std::string_view text)
        : lower_(LowercaseTable()), lowered_(Lowercase(text)) {
        const unsigned char first = static_cast<unsigned char>(lowered_[0]);
        for (int b = 0; b < 256; ++b)
            if (lower_[b] == first) firstBytes_.push_back(static_cast<char>(b));
    }

    bool Matches(std::string_view field) const {
        const std::size_t m = lowered_.size();
        if (m > field.size()) return false;
        const std::size_t starts = field.size() - m + 1;
        const char* f = field.data();
        if (firstBytes_.size() == 1) {
            // A byte without case, such as a digit: memchr finds candidates.
            const char first = firstBytes_[0];
            std::size_t p = 0;
            while (p < starts) {
                const void* hit = std::memchr(f + p, first, starts - p);
                if (hit == nullptr) return false;
                p = static_cast<std::size_t>(static_cast<const char*>(hit) - f);
                if (RestMatches(f + p)) return true;
                ++p;
            }
            return false;
        }
        if (firstBytes_.size() == 2) {
            const char a = firstBytes_[0];
            const char b = firstBytes_[1];
            for (std::size_t p = 0; p < starts; ++p)
                if ((f[p] == a || f[p] == b) && RestMatches(f + p)) return true;
            return false;
        }
        const unsigned char first = static_cast<unsigned char>(lowered_[0]);
        for (std::size_t p = 0; p < starts; ++p)
            if (lower_[static_cast<unsigned char>(f[p])] == first && RestMatches(f + p))
                return true;
        return false;
    }

private:
    // The bytes after the first one of a candidate start.
    bool RestMatches(const char* start) const {
        for (std::size_t k = 1; k < lowered_.size(); ++k)
            if (lower_[static_cast<unsigned char>(start[k])] !=
                static_cast<unsigned char>(lowered_[k]))
                return false;
        return true;
    }

    const std::array<unsigned char, 256>& lower_;
    std::string lowered_;
    std::string firstBytes_;  // every byte whose small form is the first byte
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

    if (caseFree) {
        const CaseFreeMatcher matcher(text);
        result.matches =
            Scan(contacts, field, [&matcher](std::string_view f) { return matcher.Matches(f); });
    } else {
        result.matches =
            Scan(contacts, field, [&text](std::string_view f) { return ContainsExact(f, text); });
    }
    return result;
}

}  // namespace db
