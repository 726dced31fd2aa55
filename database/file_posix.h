// The POSIX side of the file layer: the system calls it makes, gathered in a
// table that tests may change to make a chosen call fail, and the way from
// an opaque file handle to its descriptor. Only POSIX sources and the
// tests include this; the rest of the program knows file_platform.h alone.
#pragma once

#if defined(_WIN32)
#error "file_posix.h is the POSIX side of the file layer"
#endif

#include <sys/stat.h>
#include <sys/types.h>

#include "database/file_platform.h"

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
};

// The table in use, which tests may change, and the real calls.
SystemCalls& Calls();
const SystemCalls& RealCalls();

// The descriptor behind an open file.
inline int Descriptor(const File& file) {
    return static_cast<int>(file.handle());
}

}  // namespace db::platform
