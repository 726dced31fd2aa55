/*
 * The bound overload takes its path from the file and hands over to the string overload, which
 * calls ReplaceContents.
 */
#include "tests/database/rewrite_database.h"

#include "database/store/database_io_steps.h"

namespace db {

void RewriteDatabase(const DatabaseFile& file, const ContactList& contacts) {
    RewriteDatabase(file.path(), contacts);
}

void RewriteDatabase(const std::string& path, const ContactList& contacts) {
    ReplaceContents(path, contacts, nullptr);
}

}  // namespace db
