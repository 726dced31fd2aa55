// What the replacement takes of POSIX (see file_primitives.h): the target
// followed through its links and held, the new file made exclusively with
// the old one's owner and bits, a lock that tells a live writer's new file
// from a leftover, and the rename.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "database/platform/file_posix.h"
#include "database/platform/file_primitives.h"
#include "database/platform/io_error.h"

namespace db::platform {

using namespace posix;

namespace {

// The refusals of a rename over a file that may still be written where it
// stands: another user's file in a sticky folder (EPERM), a name on another
// file system (EXDEV), a folder that may no longer be written (EACCES).
bool RenameRefused(int error) {
    return error == EPERM || error == EXDEV || error == EACCES;
}

// The rename over a file that is open: a file that is a mount point of its
// own gives EBUSY too, for good, which the caller tells by trying again.
// Through smbnetfs the server's refusal reads EBUSY where this client has
// the file open and EEXIST where another client has.
bool RenameBusy(int error) {
    return error == EBUSY || error == EEXIST;
}

}  // namespace

bool TakeTarget(std::string& path, File* held, File& lock, KeptProperties& kept) {
    const std::string named = path;
    struct stat status;
    bool existed = false;
    for (int attempt = 0;; ++attempt) {
        path = named;
        existed = ResolveTarget(path, status);
        if (!existed || held != nullptr) break;
        if (!S_ISREG(status.st_mode) || ReadOnly(status)) throw IoError(kAccessDenied);
        try {
            lock = OpenForAppending(path);
        } catch (const IoError& error) {
            // Gone between the look and the open: it counts as missing.
            if (error.code() == kFileNotFound && attempt < kMaxAttempts) continue;
            throw;
        }
        if (Calls().fstat(Descriptor(lock), &status) != 0) ThrowErrno(errno);
        break;
    }
    if (!existed) {
        if (held != nullptr) throw IoError(kSharingViolation);
        return false;
    }
    if (!S_ISREG(status.st_mode) || ReadOnly(status)) throw IoError(kAccessDenied);
    if (held != nullptr) {
        // The caller read the file it holds; replacing another one would
        // overwrite what it has not seen.
        struct stat heldStatus;
        if (Calls().fstat(Descriptor(*held), &heldStatus) != 0) ThrowErrno(errno);
        if (!SameFile(heldStatus, status)) throw IoError(kSharingViolation);
    }
    kept.bits = status.st_mode & 07777;
    kept.owner = status.st_uid;
    kept.group = status.st_gid;
    return true;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    folder = FolderOf(path) + "/";
    name = NameOf(path);
}

void CheckFolderOf(const std::string& path) {
    struct stat status;
    if (Calls().stat(FolderOf(path).c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw IoError(kPathNotFound);
        ThrowErrno(errno);
    }
    if (!S_ISDIR(status.st_mode)) throw IoError(kPathNotFound);
}

std::size_t PathUnits(const std::string& path) {
    return path.size();
}

std::size_t MaxPathUnits() {
    return kMaxPath;
}

std::string CutName(const std::string& name, std::size_t units) {
    return name.substr(0, units);
}

std::uint64_t ProcessNumber() {
    return static_cast<std::uint64_t>(::getpid());
}

NewFile CreateNewFile(const std::string& path, bool forExisting) {
    // A new database gets the permissions of any new file, 0666 under the
    // umask. The new content of an existing one starts private and takes
    // the old file's owner and bits before a byte is written, so that a
    // private database is never open to others on its way.
    const mode_t createMode = forExisting ? 0600 : 0666;
    const int fd =
        Calls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, createMode);
    NewFile made;
    if (fd >= 0) {
        made.file = File(fd);
        return made;
    }
    const int error = errno;
    made.code = WindowsCodeFromErrno(error);
    if (error == EEXIST || error == EINTR) {
        made.outcome = NewFile::Outcome::NameTaken;
        return made;
    }
    if (error == EACCES || error == EPERM || error == EROFS) {
        made.outcome = NewFile::Outcome::NoNewFiles;
        return made;
    }
    ThrowErrno(error, path);
}

void PrepareNewFile(File& file, bool forExisting, const KeptProperties& kept) {
    const int fd = Descriptor(file);
    // Marks the new file as a live writer's (see RemoveIfLeft).
    if (TryLock(fd, true) == LockResult::Held) throw IoError(kSharingViolation);
    if (!forExisting) return;
    struct stat status;
    if (Calls().fstat(fd, &status) != 0) ThrowErrno(errno);
    const auto owner = static_cast<uid_t>(kept.owner);
    const auto group = static_cast<gid_t>(kept.group);
    // Ownership is kept as far as the system lets us, best effort: all of
    // it for root rewriting another user's file; the group for a user who
    // may not give the file away but belongs to its group. Changing the
    // owner clears set-id bits, so the mode comes after.
    bool same = status.st_uid == owner && status.st_gid == group;
    if (!same && status.st_uid != owner) same = Calls().fchown(fd, owner, group) == 0;
    if (!same && status.st_gid != group) (void)Calls().fchown(fd, static_cast<uid_t>(-1), group);
    if (Calls().fchmod(fd, static_cast<mode_t>(kept.bits)) != 0) ThrowErrno(errno);
}

// The new file was made for this writer and is written from its start, so
// its own position is where the bytes written so far end.
void WriteNewFile(File& file, std::uint64_t, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = Calls().write(Descriptor(file), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) ThrowErrno(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& start) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, start.size()) == start) names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Each writer holds a lock on its new file while it lives, so one that
// nobody holds is a leftover.
void RemoveIfLeft(const std::string& path) {
    const int fd =
        Calls().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) return;
    File file(fd);
    struct stat status;
    if (Calls().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    try {
        // Without locks a live writer cannot be told from a dead one.
        if (TryLock(fd, false) != LockResult::Taken) return;
    } catch (const IoError&) {
        return;
    }
    (void)Calls().unlink(path.c_str());
}

Placing PutInPlace(std::string& newPath, bool&, const std::string& target, bool existed,
                   const KeptProperties&) {
    if (Calls().rename(newPath.c_str(), target.c_str()) == 0) return Placing::Placed;
    const int error = errno;
    if (existed && RenameBusy(error)) return Placing::Busy;
    if (!existed || !RenameRefused(error)) ThrowErrno(error, target);
    // The file may be written but not replaced.
    return Placing::Refused;
}

File OpenNewFileForReading(const std::string& path) {
    const int fd = Calls().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) ThrowErrno(errno);
    return File(fd);
}

}  // namespace db::platform

#endif  // !_WIN32
