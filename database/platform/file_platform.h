// The operating system under the database file layer: the three ways a
// database file is opened, and the calls made on it.
//
//  - reading: shared lock, so other readers may come in and no writer;
//  - appending (and changing in place): read and write, exclusive lock;
//  - rewriting: safe replacement, a new file written beside the old one and
//    renamed over it, so that a failure leaves the old content whole; in a
//    folder where no new file may be made, the file is rewritten in place.
//
// While the program has a file open others may read it but not write it.
// A file that another copy holds gives IoError(32). Every failing call
// throws IoError with the nearest Windows code.
//
// This header names no type of any operating system. file_posix.cpp
// implements it for POSIX (its own calls are in file_posix.h); a Windows
// file of the same interface can sit beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace db::platform {

// Refuses, with IoError(3), a path that cannot name a database: empty, too
// long for the platform, or holding a NUL byte.
void CheckPath(const std::string& path);

// An open file. The destructor closes it quietly; Close checks the close.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }

    // Reads up to `size` bytes at `offset`; 0 at the end of the file.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size);
    // Writes all of `bytes` at `offset`.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    std::uint64_t Size();
    // The last change of the content, in nanoseconds since 1970-01-01 UTC.
    std::int64_t ModifiedTime();
    void Truncate(std::uint64_t length);
    // Waits until what was written is on the disk.
    void Sync();
    void Close();

    // The platform's own handle, opaque here: a descriptor on POSIX, a
    // HANDLE on Windows. -1 is no handle on both.
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;
    explicit File(Handle handle) : handle_(handle) {}
    Handle handle() const { return handle_; }

private:
    Handle handle_ = kNoHandle;
};

// Opens an existing file for reading, with a shared lock. Missing: code 2.
File OpenForReading(const std::string& path);

// Opens an existing file for reading and writing, with an exclusive lock.
// Missing: code 2; read-only (no write permission bit at all): code 5.
// Nothing in the file is changed.
File OpenForAppending(const std::string& path);

// Replaces the content of the file at `path` safely. For a symbolic link
// the link's target is replaced and the link stays. A missing file is
// created with the usual default permissions (0666 under the umask); an
// existing one keeps its permission bits, and its owner and group as far as
// the system allows (root keeps both; another user at least the group when
// it belongs to it). The new file gets those bits before any content goes
// into it, so it is never open to more users than the old one. A read-only
// file is refused with code 5, a folder with 5, a missing folder with 3.
//
// An existing file is held with an exclusive lock until the replacement
// ends. A caller that already holds it (opened for appending, to keep other
// writers out from its read to this replace) passes that file as `held`,
// which must stay open until the replacement is destroyed.
//
// Until Commit returns, destroying the replacement removes the new file
// and leaves the old one as it was.
//
// Where the new file cannot take the old one's place, an existing, writable
// file is rewritten in place instead, still under the exclusive lock,
// through the locked file (`held`, or its own), and closed by Commit with
// the close checked: when no new file may be made in its folder (creating
// it fails with EACCES, EPERM or EROFS), and when the rename is refused
// (EPERM for another user's file in a sticky folder, EBUSY for a file that
// is a mount of its own, EXDEV, EACCES), the new file then removed. The file
// keeps its identity, owner, group and bits. This is crash-safe through the
// rollback journal (rollback_journal.h): after a crash or a failure
// part-way the file, once opened again, holds its old content or its new
// one. A new file in such a folder is still refused with code 5.
//
// Every opening, reading included, first settles the journal a crash may
// have left of the file; see rollback_journal.h.
//
// The new file beside the target is held with a lock while it is written;
// before it is made, the new files of earlier writers of the same database
// that nobody holds any more (killed before their rename) are removed.
//
// A lock call that says the file system has no locks counts as a lock
// taken: the program then works without them.
//
// A file server that keeps the name of an open file (SMB) refuses the
// rename over the held file, and the rewrite in place that would follow is
// seen half done by a reader on another workstation, which has no part in
// this machine's locks and journals. Where the share lock beside the
// database (share_lock.h) keeps every other writer out, `exclusion` says
// so, and the held file (`held` or the replacement's own) is closed just
// before the rename instead: the new file takes the old one's place whole.
// A rename still refused because the file is open (a reader, a client
// that closes on the server a moment late) is tried again as a held
// database's opening is (sharing_retry.h), and then reported as code 32,
// the database left as it was; the held file is opened again then, so the
// caller may read it as before. After the rename `held` stays closed: the
// file it named is gone. Any other refusal opens it again and rewrites in
// place as above.
enum class Exclusion {
    Handle,     // the held file alone keeps other writers out
    ShareLock,  // the share lock does too: the file may be closed to rename
};

class Replacement {
public:
    explicit Replacement(const std::string& path, File* held = nullptr,
                         Exclusion exclusion = Exclusion::Handle);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Collects bytes of the new content; large amounts go out at once.
    void Write(std::string_view bytes);
    // Writes the rest, puts it on the disk and puts the new file in place.
    void Commit();

private:
    // What the platform needs to carry from the constructor to Commit.
    struct State;
    std::unique_ptr<State> state_;
};

// The path as std::filesystem takes it: the bytes themselves on POSIX; on
// Windows, where they are UTF-8, their UTF-16 form (a narrow path would be
// read in the ANSI code page there). An empty path for bytes that name no
// file.
std::filesystem::path FileSystemPath(const std::string& path);

// Whether both paths name one existing file, through links and other names
// of it too: by the file's identity on this machine (its volume and its
// number there, as the file layer checks that the file it opened is the
// one a path names), not by the names. False when either names no file.
// The one answer to "the same file" of the program: a copy of the database
// onto itself, an export over the database in use. A question about names,
// not a step of an operation, so it is not made through the call table.
bool SameFile(const std::string& a, const std::string& b);

// Lets a write beyond the file size limit of the process fail with code 223,
// reported like any failed write, where the system would otherwise end the
// program (SIGXFSZ on POSIX). The program calls it first thing.
void IgnoreFileSizeSignal();

}  // namespace db::platform
