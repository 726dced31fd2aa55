// The two ways the database changes.
#pragma once

#include <string_view>

#include "database/contact.h"
#include "database/database_file.h"

namespace db {

// Appends the contact as it stands (no trimming, equal contacts allowed) and
// sorts the file; the file is held against other writers throughout.
void AddContact(const DatabaseFile& file, const Contact& contact);

// Removes every contact whose name equals `name` byte for byte, keeping the
// order of the others; the file is rewritten even when nothing matched.
void DeleteContacts(const DatabaseFile& file, std::string_view name);

}  // namespace db
