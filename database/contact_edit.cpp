#include "database/contact_edit.h"

#include "database/directory.h"

namespace db {

void AddContact(const DatabaseFile& file, const Contact& contact) {
    Directory directory;
    directory.Bind(file.path());
    directory.Add(contact);
}

void DeleteContacts(const DatabaseFile& file, std::string_view name) {
    Directory directory;
    directory.Bind(file.path());
    directory.Delete(name);
}

}  // namespace db
