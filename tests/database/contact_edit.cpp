/*
 * Runs each change through a Directory that is bound to the file's path and lives for that one
 * call.
 */
#include "tests/database/contact_edit.h"

#include "database/store/directory.h"

namespace db {

void AddContact(const DatabaseFile& file, const Contact& contact) {
    Directory directory;
    directory.Bind(file.path());
    directory.Add(contact);
}

ContactList AddContacts(const DatabaseFile& file, const ContactList& incoming, bool skipExisting) {
    Directory directory;
    directory.Bind(file.path());
    // The contacts left out are those the file holds before the change.
    const std::vector<bool> there = skipExisting ? AlreadyThere(directory.List(), incoming)
                                                 : std::vector<bool>(incoming.size());
    // Comes after `there` is taken: with the contacts already in the file, each would count as
    // there and the returned list would be empty.
    const ChangeResult result = directory.AddMany(incoming, skipExisting);
    ContactList added;
    if (!result.done()) return added;
    // `there` runs parallel to `incoming`: with C in the file, incoming C, A, A returns both A's.
    for (std::size_t i = 0; i < incoming.size(); ++i)
        if (!there[i]) added.push_back(incoming.name(i), incoming.phone(i));
    return added;
}

void DeleteContacts(const DatabaseFile& file, std::string_view name) {
    Directory directory;
    directory.Bind(file.path());
    directory.Delete(name);
}

}  // namespace db
