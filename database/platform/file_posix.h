// The POSIX side of the file layer: the system calls it makes, gathered in a
// table that tests may change to make a chosen call fail, and the way from
// an opaque file handle to its descriptor. Only POSIX sources and the
// tests include this; the rest of the program knows file_platform.h alone.
#pragma once

#if defined(_WIN32)
#error "file_posix.h is the POSIX side of the file layer"
#endif

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <string>

#include "database/platform/file_platform.h"

namespace db::platform {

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
    int (*mkdir)(const char* path, mode_t mode);
    // The absolute path without links, into a buffer of PATH_MAX bytes.
    char* (*realpath)(const char* path, char* resolved);
    // The file system a folder is on.
    int (*statfs)(const char* path, struct statfs* info);
};

// The table in use, which tests may change, and the real calls.
SystemCalls& Calls();
const SystemCalls& RealCalls();

// The descriptor behind an open file.
inline int Descriptor(const File& file) {
    return static_cast<int>(file.handle());
}

// Helpers that the POSIX sources of the file layer share.
namespace posix {

inline constexpr std::size_t kMaxPath = PATH_MAX - 1;
inline constexpr int kMaxAttempts = 100;

std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Throws the IoError for errno `error`; with the path, a missing folder on
// it gives code 3 rather than 2.
[[noreturn]] void ThrowErrno(int error, const std::string& path);
[[noreturn]] void ThrowErrno(int error);

bool SameFile(const struct stat& a, const struct stat& b);
// No write permission bit at all.
bool ReadOnly(const struct stat& status);

// Opens and locks the file at `path` for reading (shared) or for reading
// and writing (exclusive), after settling its rollback journal.
File OpenLocked(const std::string& path, bool exclusive);

enum class LockResult {
    Taken,
    Held,         // another open file holds a lock that excludes ours
    Unavailable,  // the file system has no locks (NFS without its lock daemon...)
};
// Takes a non-blocking lock on the whole file; other failures throw.
LockResult TryLock(int fd, bool exclusive);

// Follows symbolic links at the end of the path to the file they name, which
// need not exist. Returns whether it exists, with its status.
bool ResolveTarget(std::string& path, struct stat& status);

// Makes names made or removed in the folder survive a crash, best effort.
void SyncFolder(const std::string& folder) noexcept;

// Whether the folder of `path` is on a network or FUSE file system, whose
// locks may not reach other clients (share_lock_posix.cpp).
bool InNetworkFolder(const std::string& path);

}  // namespace posix

}  // namespace db::platform
