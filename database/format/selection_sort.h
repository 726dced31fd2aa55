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
void SelectionSortByName(ContactList& contacts);

}  // namespace db
