// The order of the database: by name, as a selection sort leaves it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "database/format/contact_list.h"

namespace db {

// Puts the list into the order of a selection sort by exact byte comparison
// of the names: for each position in turn, the first position of the
// smallest remaining name is exchanged with it. Not stable; the order of
// equal names is the one that selection sort gives. O(n log n) comparisons.
//
// With `moved`, the positions (ascending) of the contacts that the sort
// took out of the order they stood in: every contact not listed keeps its
// order to the others not listed. Told only for the usual case, a sorted
// list with one contact behind it as an addition leaves it, whose moves the
// sort knows without comparing places; otherwise `moved` is left empty and
// the function returns false.
bool SelectionSortByName(ContactList& contacts, std::vector<std::size_t>* moved = nullptr);

}  // namespace db
