// Writing a whole list over a database file, for the tests, the fuzzer and
// the benchmarks that need a file of given contacts: the replace that every
// change of the directory ends with, on its own.
#pragma once

#include <string>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"

namespace db {

// Replaces the bound file's content with the contacts, CR LF after every
// field. The new content is written beside the file and renamed over it, so
// a failure leaves the previous content whole. A missing file is created
// (0666 under the umask); a read-only file is refused with code 5, a
// missing folder with 3; permission bits are kept, and were on the new file
// before its first byte; the owner is kept where the system allows, else
// at least the group; a symbolic link keeps pointing at its target, which
// is replaced. A writable file that cannot be replaced (no new file may be
// made in its folder, or the rename is refused) is rewritten in place
// instead, under the exclusive lock, crash-safe through a rollback journal
// (see platform::Replacement).
void RewriteDatabase(const DatabaseFile& file, const ContactList& contacts);
void RewriteDatabase(const std::string& path, const ContactList& contacts);

}  // namespace db
