// The directory's additions and deletion on a file named once, for the tests
// that check them against the plain reference operations: each makes a
// directory of its own for the one change.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"

namespace db {

// Appends the contact as it stands (no trimming, equal contacts allowed) and
// sorts the file; the file is held against other writers throughout.
void AddContact(const DatabaseFile& file, const Contact& contact);

// Appends the contacts in their order, as AddContact appends one, and sorts
// the file once: one read, one replace, the file held against other writers
// throughout, so either all of them go in or, on a failure, none. With
// `skipExisting` a contact equal byte for byte in name and phone to one the
// file holds at that moment is left out. Returns the contacts appended,
// for whoever wants to take them back out again.
ContactList AddContacts(const DatabaseFile& file, const ContactList& contacts, bool skipExisting);

// Removes every contact whose name equals `name` byte for byte, keeping the
// order of the others; the file is rewritten even when nothing matched.
void DeleteContacts(const DatabaseFile& file, std::string_view name);

}  // namespace db
