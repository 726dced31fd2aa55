// The machine-wide folder of the rollback journals and the few calls on it.
//
// A database rewritten in place may be shared by several users of this
// machine. Should one of them be stopped part-way, the next one to open the
// file, whoever it is, must find the journal and put the old content back
// before reading, or he reads a torn file and may write it back. So the
// journals live in one folder that every user of the machine may write:
// "/var/tmp/phonebook/" on POSIX (kept across restarts, unlike /tmp), and
// "%ProgramData%\phonebook\" on Windows. PHONEBOOK_JOURNAL_FOLDER names
// another one; every user of a shared file must then name the same.
//
// Each user's journals carry the user in their name, so that nobody can
// take another's name; others may read a journal only where they may read
// the database. A journal counts only as far as its owner could have
// written the database himself (OwnerMayWrite), so a journal planted there
// gives nobody more than he could already do.
//
// Written over the system's calls on each platform, beside File.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/platform/file_platform.h"

namespace db::platform {

// The journal folder, ending in a path separator; empty when the platform
// names none.
std::string JournalFolder();

// Whether `folder` (from JournalFolder) may hold journals. With `create` a
// missing one is made, open to every user of the machine (on POSIX with the
// sticky bit, so that nobody removes another's journal). False when it is
// missing and not to be made, or cannot be used: not a folder (a file, a
// dangling link), not to be searched and written, or open to others for
// removing our journals.
bool UsableJournalFolder(const std::string& folder, bool create);

// What the user's journals are named by ("1000" for uid 1000 on POSIX, the
// user's name on Windows).
std::string JournalOwnerTag();

// Makes a new journal at `path`, open to its owner for writing and to those
// who may read `database` for reading. A journal of this user's left there
// is replaced; anything else at the name (a folder, a link, a socket,
// another user's file) throws. On Windows another user's file that lets us
// write it is written over and stays his: it then counts only as far as he
// may write the database (OwnerMayWrite).
File CreateJournalFile(const std::string& path, const File& database);

// Opens an existing journal for reading without following links; a closed
// File when there is none or it is not a plain file.
File OpenJournalFile(const std::string& path);

// The names in `folder` that start with `start` and end in `end`, sorted;
// none when the folder cannot be read.
std::vector<std::string> FolderNamesLike(const std::string& folder, const std::string& start,
                                         const std::string& end);

// Whether the owner of `journal` may write `database`, by its permissions:
// only then may the journal be put back into it.
bool OwnerMayWrite(const File& journal, const File& database);

// Whether the file that a journal was made for is certainly gone: nothing
// at `path`, or another file (not that device and number). False when it
// is there, or when it cannot be told.
bool FileGone(const std::string& path, std::uint64_t device, std::uint64_t number);

}  // namespace db::platform
