// The rollback journal that makes rewriting a database in place crash-safe.
//
// Before the first byte of the database changes, its whole old content is
// copied into a journal in the user's state folder, synced and marked
// complete; after the new content is synced, the journal is removed. So at
// every moment either the database holds its old or its new content, or a
// complete journal of it exists. Every opening of a database first settles
// its journal: a complete one puts the old content back, one that was never
// marked complete is dropped (the database was not touched yet).
//
// A journal is named after the database's identity (device, file number,
// canonical path) and records it; it belongs to that file only, so the
// journal of a file that has since been replaced by another is never
// applied to the newcomer. It holds contact data and is open to the user
// alone.
//
// Written over the primitives of file_primitives.h only, so every platform
// shares it.
#pragma once

#include <cstdint>
#include <string>

#include "database/file_platform.h"
#include "database/file_primitives.h"

namespace db::platform {

class RollbackJournal {
public:
    // Copies the content of `file` (open for reading and writing, held
    // exclusively) into a new journal, syncs it and marks it complete.
    // Nothing is left behind when this fails.
    RollbackJournal(File& file, const FileIdentity& identity);
    RollbackJournal(const RollbackJournal&) = delete;
    RollbackJournal& operator=(const RollbackJournal&) = delete;

    // Puts the old content back into `file` and syncs it; the journal stays.
    void RollBack(File& file);

    // Removes the journal: from now on the file's content is what counts.
    // Throws when the journal stays.
    void Remove();

private:
    std::string path_;
    File journal_;
    std::uint64_t length_ = 0;  // of the old content
};

// For an opening that has `file` open and locked through `path`: settles a
// journal a crash may have left. A complete journal puts the old content
// back, which needs the exclusive lock and write access: without them
// (`exclusive` false) nothing changes and false is returned, and the caller
// must open the file exclusively first. An incomplete journal is dropped.
// True when the file may be used as it is now.
bool SettleJournal(File& file, const std::string& path, bool exclusive);

}  // namespace db::platform
