// The rollback journal that makes rewriting a database in place crash-safe.
//
// The journal holds the database's whole old content and then the whole
// new one; only once both are synced and the journal is marked complete
// does the first byte of the database change, and after the new content is
// synced there, the journal is removed. So at every moment the database
// holds its old content, or a complete journal exists and the database is
// what the interrupted copy can have left: a prefix of the new bytes over
// the old ones (or the new content whole).
//
// Every opening of a database first settles its journals. A complete one is
// put back only when the file is, byte for byte, such a state; a file that
// holds anything else was changed since (by another user, another
// workstation, another program), and its journal is stale: removed, and the
// file left as it is. A journal never marked complete is dropped: its
// writer had not touched the file.
//
// Journals live in the machine-wide folder of journal_folder.h, so that
// whoever opens the file next on this machine finds them. A journal is
// named after the database's identity (device, file number, canonical path)
// and its owner, records the identity and belongs to that file only; it is
// put back only where its owner may write the database.
//
// Written over the primitives of file_primitives.h and journal_folder.h
// only, so every platform shares it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/platform/file_platform.h"
#include "database/platform/file_primitives.h"

namespace db::platform {

class RollbackJournal {
public:
    // Copies the content of `file` (open for reading and writing, held
    // exclusively) into a new journal. Nothing is left behind when this
    // fails; a journal folder that cannot be had throws JournalUnavailable.
    RollbackJournal(File& file, const FileIdentity& identity);
    RollbackJournal(const RollbackJournal&) = delete;
    RollbackJournal& operator=(const RollbackJournal&) = delete;

    // Adds the next bytes of the new content.
    void Append(std::string_view bytes);
    // Syncs the journal and marks it complete: from now on the file may
    // change. Then copies the new content into `file` and ends the file
    // behind it, without syncing the file.
    void CopyNewContentInto(File& file);

    // Puts the old content back into `file` and syncs it; the journal stays.
    void RollBack(File& file);

    // Removes the journal: from now on the file's content is what counts.
    // Throws when the journal stays.
    void Remove();

private:
    std::string path_;
    FileIdentity identity_;
    File journal_;
    std::uint64_t oldLength_ = 0;
    std::uint64_t newLength_ = 0;
    std::uint64_t pathLength_ = 0;
    std::uint64_t oldSum_ = 0;
    std::uint64_t newSum_ = 0;
};

// For an opening that has `file` open and locked through `path`: settles the
// journals a crash may have left of it. Putting old content back needs the
// exclusive lock and write access: without them (`exclusive` false) nothing
// changes and false is returned, and the caller must open the file
// exclusively first. True when the file may be used as it is now.
bool SettleJournal(File& file, const std::string& path, bool exclusive);

}  // namespace db::platform
