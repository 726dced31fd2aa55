// The few file calls that the platform-neutral parts of the file layer (the
// rollback journal, rewriting in place) build on. Each platform supplies
// them in its own source, beside File and the opening functions; nothing
// here names a type of any operating system.
#pragma once

#include <cstdint>
#include <string>

#include "database/file_platform.h"

namespace db::platform {

// What tells one file from every other on this machine: the device (volume)
// it lives on, its number there, and the canonical path that named it
// (absolute, without links).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::string path;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of `file`, which was opened through `path`.
FileIdentity IdentityOf(const File& file, const std::string& path);

// The per-user folder of the program's state, ending in a path separator:
// "$XDG_STATE_HOME/phonebook/" or "~/.local/state/phonebook/" on POSIX,
// "%LOCALAPPDATA%\phonebook\" on Windows. Empty when the platform names
// none. With `create` a missing folder is made, open to the user alone.
std::string StateFolder(bool create);

// Opens the file at `path` for reading and writing, open to the user alone:
// made when missing, emptied when it exists. Links are not followed.
File CreatePrivateFile(const std::string& path);

// Opens an existing file for reading and writing without following links;
// a closed File when there is none.
File OpenExistingFile(const std::string& path);

// Removes the file's name; a file that is not there is no failure.
void RemoveFile(const std::string& path);

// Makes names made or removed in the folder of `path` survive a crash, as
// far as the file system can; best effort.
void SyncFolderOf(const std::string& path) noexcept;

}  // namespace db::platform
