/*
 * Adds and deletes contacts through a Directory that each call makes anew and binds to the file's
 * path, so no state passes from one call to the next. AlreadyThere touches no file and compares
 * two lists in memory.
 */
#include "database/contact_edit.h"

#include <string>
#include <unordered_set>

#include "database/directory.h"

namespace db {

void AddContact(const DatabaseFile& file, const Contact& contact) {
    Directory directory;
    directory.Bind(file.path());
    directory.Add(contact);
}

ContactList AddContacts(const DatabaseFile& file, const ContactList& incoming, bool skipExisting) {
    Directory directory;
    directory.Bind(file.path());
    return directory.AddMany(incoming, skipExisting);
}

std::vector<bool> AlreadyThere(const ContactList& existing, const ContactList& incoming) {
    // A name holds no line break, so name LF phone stands for the pair.
    const auto key = [](std::string_view name, std::string_view phone) {
        std::string k;
        k.reserve(name.size() + phone.size() + 1);
        k.append(name).append(1, '\n').append(phone);
        return k;
    };
    // Holds the existing contacts alone: with Ann/1 existing, incoming Ann/1, Bob/2, Bob/2 give
    // true, false, false, so a repeat within the incoming list is not reported.
    std::unordered_set<std::string> known;
    known.reserve(existing.size());
    for (std::size_t i = 0; i < existing.size(); ++i)
        known.insert(key(existing.name(i), existing.phone(i)));
    std::vector<bool> there(incoming.size());
    for (std::size_t i = 0; i < incoming.size(); ++i)
        there[i] = known.count(key(incoming.name(i), incoming.phone(i))) != 0;
    return there;
}

void DeleteContacts(const DatabaseFile& file, std::string_view name) {
    Directory directory;
    directory.Bind(file.path());
    directory.Delete(name);
}

}  // namespace db
