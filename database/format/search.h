// Finding contacts: the exact search and the as-you-type search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/contact_list.h"

namespace db {

// Indices (from 0, ascending) of the contacts whose name equals `name` or
// whose phone equals `phone`, byte for byte; each contact at most once.
std::vector<std::size_t> ExactSearch(const ContactList& contacts, std::string_view name,
                                     std::string_view phone);

enum class SearchField { Name, Phone };

// The key byte of Backspace, which takes the box's last byte off the
// search instead of adding one; the window's keys hand it on as this byte.
inline constexpr unsigned char kBackspace = 8;

struct IncrementalResult {
    // Backspace on a box of at most one character: list everything instead.
    bool showAll = false;
    // Matching contacts, ascending; empty when showAll.
    std::vector<std::size_t> matches;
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

}  // namespace db
