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
// file_posix.cpp implements this for POSIX; a Windows file of the same
// interface can sit beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#endif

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

    bool is_open() const { return handle_ != kNoHandle; }

    // Reads up to `size` bytes at `offset`; 0 at the end of the file.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size);
    // Writes all of `bytes` at `offset`.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    std::uint64_t Size();
    void Truncate(std::uint64_t length);
    // Waits until what was written is on the disk.
    void Sync();
    void Close();

#if !defined(_WIN32)
    using Handle = int;
    static constexpr Handle kNoHandle = -1;
#else
    using Handle = void*;
    static constexpr Handle kNoHandle = nullptr;
#endif
    explicit File(Handle handle) : handle_(handle) {}
    Handle handle() const {
        return handle_;
    }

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
// One exception: an existing, writable file in a folder where no new file
// may be made (creating it fails with EACCES, EPERM or EROFS) is rewritten
// in place, still under the exclusive lock, through the locked file
// (`held`, or its own): emptied, written, synced, and closed by Commit with
// the close checked. The file keeps its owner, group and bits as they are.
// A failure part-way puts the old bytes back as best it can; only when that
// fails as well is the file left short. A new file in such a folder is
// still refused with code 5.
class Replacement {
public:
    explicit Replacement(const std::string& path, File* held = nullptr);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Collects bytes of the new content; large amounts go out at once.
    void Write(std::string_view bytes);
    // Writes the rest, puts it on the disk and puts the new file in place.
    void Commit();

private:
    void Flush();
    void Abandon() noexcept;
    void TakeOverOwnerAndMode();
    void StartInPlace(File* target);

    std::string target_;
    std::string folder_;
    std::string temporary_;
    File lock_;
    File output_;
    bool created_ = false;
    bool committed_ = false;
    bool existed_ = false;
    unsigned mode_ = 0;
    long long owner_ = -1;
    long long group_ = -1;
    std::string buffer_;
    // In place: the locked file written, its old bytes, whether it was
    // emptied already, and how much of the new content it holds.
    File* inPlace_ = nullptr;
    std::string previous_;
    bool truncated_ = false;
    std::uint64_t written_ = 0;
};

#if !defined(_WIN32)
// The system calls of the POSIX file layer. Tests replace entries to make a
// chosen call fail; everything else must go through Calls().
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    // Takes a non-blocking lock on the whole file, shared or exclusive; a
    // lock held elsewhere fails with EAGAIN or EACCES.
    int (*lock)(int fd, bool exclusive);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The table in use, which tests may change, and the real calls.
SystemCalls& Calls();
const SystemCalls& RealCalls();
#endif

}  // namespace db::platform
