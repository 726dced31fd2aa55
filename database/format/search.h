// Finding contacts: the exact search and the as-you-type search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/byte_scan.h"
#include "database/format/contact_index.h"
#include "database/format/contact_list.h"
#include "database/format/scan_kernels.h"

namespace db {

// Indices (from 0, ascending) of the contacts whose name equals `name` or
// whose phone equals `phone`, byte for byte; each contact at most once.
std::vector<ContactIndex> ExactSearch(const ContactList& contacts, std::string_view name,
                                      std::string_view phone);

enum class SearchField { Name, Phone };

// The key byte of Backspace, which takes the box's last byte off the
// search instead of adding one; the window's keys hand it on as this byte.
inline constexpr unsigned char kBackspace = 8;

struct IncrementalResult {
    // Backspace on a box of at most one character: list everything instead.
    bool showAll = false;
    // Matching contacts, ascending; empty when showAll.
    std::vector<ContactIndex> matches;
    // What the fields were searched for, and whether case-free, so that the
    // part of each field that matched can be shown; empty when showAll.
    std::string text;
    bool caseFree = true;
};

// The search run by a character key in a search box, before the box takes
// the key. `boxText` is the box text before the key, `key` the character's
// byte (8 for Backspace, 13 Enter, 27 Escape are ordinary codes here except
// Backspace). Backspace searches for the box text without its last byte,
// case-free; any other key searches for the box text followed by the key,
// case-free for names and exactly for phones. A contact matches when the
// search text occurs in its field.
IncrementalResult IncrementalSearch(const ContactList& contacts, SearchField field,
                                    std::string_view boxText, unsigned char key);

// What that search looks for: showAll, text and caseFree set, no matches.
IncrementalResult IncrementalSearchFor(SearchField field, std::string_view boxText,
                                       unsigned char key);

// The as-you-type search over the bytes of a file as they are read: each
// chunk is checked for the written form, its lines counted and its fields
// searched in one pass while it is still in the cache, so that a key press
// takes every byte from memory once. When the whole file holds the form,
// `found` is what IncrementalSearch finds in the list read from it.
class LineSearch {
public:
    // Fills `found`, empty at the start and kept by the caller, room and
    // all; `text` and `caseFree` as IncrementalSearchFor gives them.
    LineSearch(std::string_view text, bool caseFree, SearchField field,
               std::vector<ContactIndex>& found, const scan::Kernels& kernels = scan::Active());
    LineSearch(const LineSearch&) = delete;
    LineSearch& operator=(const LineSearch&) = delete;

    // data[0, filled) is read so far.
    void Advance(const char* data, std::size_t filled);
    // All of data[0, size) is read: whether it holds the written form, its
    // LFs in `lines`. When it does not, `found` is left empty.
    bool Finish(const char* data, std::size_t size, std::size_t& lines);

private:
    bool StartsAt(const unsigned char* q) const;

    const scan::Kernels& kernels_;
    std::string text_;  // lower-cased when case-free
    scan::LineNeedle needle_{};
    scan::LineScan scan_;
    // A text holding a line byte is in no field: only the form is checked.
    bool searching_;
    scan::WrittenFormCheck check_;
    std::vector<ContactIndex>& found_;
};

}  // namespace db
