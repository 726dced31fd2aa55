// The few file calls that the platform-neutral parts of the file layer (the
// rollback journal, rewriting in place, the replacement's policy) build on.
// Each platform supplies them in its own sources, beside File and the
// opening functions; nothing here names a type of any operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/platform/file_platform.h"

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

// ---- the replacement (replacement.cpp keeps its policy) -----------------
//
// Paths are as the file layer takes them (UTF-8 on Windows). The policy
// names the new file, retries, cleans up leftovers and falls back to the
// journalled rewrite in place; these calls are what each system does for it.

// What a new file takes over from the file it replaces: on POSIX the
// permission bits, the owner and the group; on Windows the attributes.
struct KeptProperties {
    std::uint32_t bits = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// Looks at the file to replace at `path`; on POSIX a link at its end is
// followed and `path` then names the file it points at. A missing file
// gives false (with `held`: code 32). An existing one must be a writable
// plain file (else code 5); it is held exclusively in `lock`, unless the
// caller holds it in `held`, which must then be that very file (else code
// 32); what a new file takes over of it goes into `kept`.
bool TakeTarget(std::string& path, File* held, File& lock, KeptProperties& kept);

// The folder part of `path` with its separator, as new names are made in
// it ("./" for a bare name on POSIX, "" on Windows), and the name part.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// Refuses with code 3 a target whose folder is not there, where the system
// would not say so itself when the new file is made.
void CheckFolderOf(const std::string& path);

// The length of a path or name in the system's units (bytes on POSIX,
// UTF-16 units on Windows), the most a path may have, and `name` cut to
// at most `units` of them.
std::size_t PathUnits(const std::string& path);
std::size_t MaxPathUnits();
std::string CutName(const std::string& name, std::size_t units);

// This process's number, which goes into the names of its new files.
std::uint64_t ProcessNumber();

struct NewFile {
    enum class Outcome {
        Made,
        NameTaken,   // a file of that name is there: another name may do
        NoNewFiles,  // the folder takes no new files from this user
    };
    Outcome outcome = Outcome::Made;
    File file;     // Made: open for writing, and no other writer's
    int code = 0;  // otherwise: the code to report when the policy gives up
};
// Makes the new file at `path`, which is not there yet. One made for an
// existing file (`forExisting`) starts private, until PrepareNewFile.
// Failures other than the outcomes throw.
NewFile CreateNewFile(const std::string& path, bool forExisting);

// Readies the file just made: marks it as a live writer's (so that no
// clean-up takes it) and, made for an existing file, gives it what it takes
// over, before a byte of content goes in.
void PrepareNewFile(File& file, bool forExisting, const KeptProperties& kept);

// Writes `bytes` to the new file behind the `offset` bytes written so far.
void WriteNewFile(File& file, std::uint64_t offset, std::string_view bytes);

// The names in `folder` (as SplitPath gives it) that begin with `start`
// and may be files. Best effort: a folder that cannot be read has none.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& start);

// Removes the new file at `path` when no live writer holds it: a writer
// killed before its new file took the old one's place left it. Best effort.
void RemoveIfLeft(const std::string& path);

enum class Placing {
    Placed,
    // Both files keep their names, and the target may still be rewritten
    // where it stands.
    Refused,
    // As Refused, for a reason that passes: the target is open, here or
    // through another client of a file server that keeps the name of an
    // open file (SMB). Worth trying again once it is closed.
    Busy,
};
// Puts the new file at `newPath`, whole, synced and closed, in the place
// of `target` (`existed`: there is a file there, which it takes over from).
// May rename the new file first, updating `newPath`; sets `removable` false
// once the new file must no longer be removed, being the database already.
Placing PutInPlace(std::string& newPath, bool& removable, const std::string& target, bool existed,
                   const KeptProperties& kept);

// Opens the new file at `path` to read its content back.
File OpenNewFileForReading(const std::string& path);

// The names the replacement gives new files, in `folder` (as SplitPath
// gives it) for the database `name`: "." + name + "." + 8 hex digits + an
// end, ".tmp" while it is written and, on Windows, ".new" once it is whole
// on the disk before it takes the old file's place.
inline constexpr std::string_view kTemporaryEnd = ".tmp";
inline constexpr std::string_view kCompleteEnd = ".new";
std::string NewFileStart(const std::string& folder, const std::string& name);
bool IsNewFileOf(const std::string& entry, const std::string& start, std::string_view end);

}  // namespace db::platform
