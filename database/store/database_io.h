// The whole-file operations on a database.
//
// Every operation opens the file, works and closes it again on every path;
// a failing step throws IoError. Writers hold the file against other writers
// and readers; readers let other readers in.
#pragma once

#include <string>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"

namespace db {

// Every contact of the bound file, in file order.
ContactList ReadAllContacts(const DatabaseFile& file);
ContactList ReadAllContacts(const std::string& path);

// Creates an empty database at the path, or empties the file there.
void CreateEmptyDatabase(const std::string& path);

}  // namespace db
