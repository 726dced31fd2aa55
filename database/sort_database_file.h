// Sorting the database file itself.
#pragma once

#include <string>

#include "database/database_file.h"

namespace db {

// Reads the bound file, sorts it as SelectionSortByName does and rewrites
// it in the written form, holding the file against other writers from the
// read to the replace. With `replaced`, the file's bytes as they were before are put
// there, read under the same lock, so that the change can be taken back.
void SortDatabaseFile(const DatabaseFile& file, std::string* replaced = nullptr);

}  // namespace db
