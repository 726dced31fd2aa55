// The steps of adding a contact as they stand on their own, kept as oracles
// for the tests of the directory, which does both in one read and replace:
// appending a record at the end of the file, and sorting the file.
#pragma once

#include <string>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"

namespace db {

// Appends one contact as two lines at the end of the data, so that the file
// then reads as it read before plus the contact. A last line without line
// end gets one first; a last record without phone line (an odd number of
// lines) then gets its empty phone line, which reading gave it anyway;
// anything behind a byte 26 that ends the data is cut away first; a failed
// write cuts the file back. Works in place under an exclusive lock. The file
// must exist (code 2 otherwise).
void AppendContact(const DatabaseFile& file, const Contact& contact);

// Reads the bound file, sorts it by name as an addition does and rewrites
// it in the written form, holding the file against other writers from the
// read to the replace. With `replaced`, the file's bytes as they were before
// are put there, read under the same lock.
void SortDatabaseFile(const DatabaseFile& file, std::string* replaced = nullptr);

}  // namespace db
