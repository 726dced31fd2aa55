#if !defined(_WIN32)

#include "database/platform/file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "database/platform/file_primitives.h"
#include "database/platform/io_error.h"
#include "database/platform/rollback_journal.h"
#include "database/platform/sharing_retry.h"

namespace db::platform {

using namespace posix;

namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

// Open-file-description locks belong to the open file, not to the process,
// so two opens in one process exclude each other as two programs do, and
// closing another descriptor of the same file does not drop them.
int RealLock(int fd, bool exclusive) {
#if defined(F_OFD_SETLK)
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
#else
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
#endif
}

const SystemCalls kRealCalls = {
    RealOpen, ::close,  ::pread, ::pwrite,   ::write,  ::fsync,  ::ftruncate,
    ::fstat,  ::stat,   ::lstat, ::readlink, RealLock, ::fchmod, ::fchown,
    ::rename, ::unlink, ::mkdir, ::realpath, ::statfs,
};

SystemCalls gCalls = kRealCalls;

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr int kMaxLinks = 40;

bool IsFolder(const std::string& path) {
    struct stat status;
    return Calls().stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

namespace posix {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing file and a missing folder on its path give the same errno; the
// error box tells them apart.
[[noreturn]] void ThrowErrno(int error, const std::string& path) {
    if ((error == ENOENT || error == ENOTDIR) && !IsFolder(FolderOf(path)))
        throw IoError(kPathNotFound);
    throw IoError(WindowsCodeFromErrno(error));
}

[[noreturn]] void ThrowErrno(int error) {
    throw IoError(WindowsCodeFromErrno(error));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ReadOnly(const struct stat& status) {
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

LockResult TryLock(int fd, bool exclusive) {
    for (;;) {
        if (Calls().lock(fd, exclusive) == 0) return LockResult::Taken;
        switch (errno) {
            case EINTR:
                continue;
            case EAGAIN:
            case EACCES:
                return LockResult::Held;
            // Where the file system keeps no locks, the program works as it
            // always did: without them, rather than not at all.
            case ENOLCK:
            case ENOSYS:
            case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
            case ENOTSUP:
#endif
            case EINVAL:
                return LockResult::Unavailable;
            default:
                ThrowErrno(errno);
        }
    }
}

// Makes sure that the path still names the locked file: another copy may
// have renamed a new file over it between the open and the lock, and a lock
// on the old one keeps nobody out. Then settles the file's journal: a
// reader that finds one to put back does so under the exclusive lock, and
// reports 32 when another copy holds the file.
// Through the smbnetfs client of a Samba share, an opening on one
// workstation while another renames a new file over the database now and
// then finds no file (ENOENT) for some milliseconds: in the file server
// test 23 to 41 of about 1 200 readings did, the longest for 7 ms, longer
// on a machine busy with other work. On such a folder that is tried again
// for up to half a second before it counts.
namespace {
bool MissedForAMoment(int error, const std::string& path, int attempt) {
    // Fewer than the openings' own attempts, so that a file that stays
    // missing is reported as missing.
    constexpr int kTries = 50;
    if (error != ENOENT || attempt >= kTries || !InNetworkFolder(path)) return false;
    ::usleep(10000);
    return true;
}
}  // namespace

File OpenLocked(const std::string& path, bool exclusive) {
    CheckPath(path);
    const int flags = (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const int fd = Calls().open(path.c_str(), flags, 0);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || MissedForAMoment(error, path, attempt)) continue;
            ThrowErrno(error, path);
        }
        File file(fd);
        struct stat opened;
        if (Calls().fstat(fd, &opened) != 0) ThrowErrno(errno);
        // Only a plain file is a database; a folder opens for reading here.
        if (!S_ISREG(opened.st_mode)) throw IoError(kAccessDenied);
        // Even root may write a file without write bits; the program does not.
        if (exclusive && ReadOnly(opened)) throw IoError(kAccessDenied);
        if (TryLock(fd, exclusive) == LockResult::Held) throw IoError(kSharingViolation);
        struct stat named;
        if (Calls().stat(path.c_str(), &named) != 0) {
            if (errno == ENOENT) continue;  // removed meanwhile; open says so
            ThrowErrno(errno, path);
        }
        if (!SameFile(opened, named)) continue;
        if (SettleJournal(file, path, exclusive)) return file;
        // The shared lock must go before the exclusive one can be had.
        file = File();
        OpenLocked(path, true);
    }
    throw IoError(kSharingViolation);
}

// Follows symbolic links at the end of the path to the file they name, which
// need not exist. Returns whether it exists, with its status.
bool ResolveTarget(std::string& path, struct stat& status) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (Calls().lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT) return false;
            ThrowErrno(errno, path);
        }
        if (!S_ISLNK(status.st_mode)) return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t size = Calls().readlink(path.c_str(), link.data(), link.size());
        if (size < 0) ThrowErrno(errno, path);
        if (static_cast<std::size_t>(size) >= link.size()) throw IoError(kPathNotFound);
        link.resize(static_cast<std::size_t>(size));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
        CheckPath(path);
    }
    throw IoError(kPathNotFound);
}

void SyncFolder(const std::string& folder) noexcept {
    // Makes the new name survive a crash. Some file systems cannot sync a
    // folder; the replacement has happened either way, so this is best effort.
    const int fd = Calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    (void)Calls().fsync(fd);
    (void)Calls().close(fd);
}

}  // namespace posix

SystemCalls& Calls() {
    return gCalls;
}
const SystemCalls& RealCalls() {
    return kRealCalls;
}

void CheckPath(const std::string& path) {
    if (path.empty() || path.size() > kMaxPath || path.find('\0') != std::string::npos)
        throw IoError(kPathNotFound);
}

File::~File() {
    if (handle_ != kNoHandle) (void)Calls().close(static_cast<int>(handle_));
}

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle) (void)Calls().close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

std::size_t File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n =
            Calls().pread(Descriptor(*this), buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) ThrowErrno(errno);
    }
}

void File::WriteAt(std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kWriteChunk);
        const ssize_t n =
            Calls().pwrite(Descriptor(*this), bytes.data(), size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) ThrowErrno(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

std::uint64_t File::Size() {
    struct stat status;
    if (Calls().fstat(Descriptor(*this), &status) != 0) ThrowErrno(errno);
    return static_cast<std::uint64_t>(status.st_size);
}

std::int64_t File::ModifiedTime() {
    struct stat status;
    if (Calls().fstat(Descriptor(*this), &status) != 0) ThrowErrno(errno);
    constexpr std::int64_t kNanoseconds = 1000 * 1000 * 1000;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNanoseconds +
           static_cast<std::int64_t>(status.st_mtim.tv_nsec);
}

void File::Truncate(std::uint64_t length) {
    while (Calls().ftruncate(Descriptor(*this), static_cast<off_t>(length)) != 0)
        if (errno != EINTR) ThrowErrno(errno);
}

void File::Sync() {
    while (Calls().fsync(Descriptor(*this)) != 0)
        if (errno != EINTR) ThrowErrno(errno);
}

void File::Close() {
    const Handle handle = handle_;
    handle_ = kNoHandle;
    // On Linux the descriptor is gone even when close reports EINTR.
    if (handle != kNoHandle && Calls().close(static_cast<int>(handle)) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

File OpenForReading(const std::string& path) {
    return OpenRidingOutSharing([&] { return OpenLocked(path, false); });
}

File OpenForAppending(const std::string& path) {
    return OpenRidingOutSharing([&] { return OpenLocked(path, true); });
}

FileIdentity IdentityOf(const File& file, const std::string& path) {
    struct stat status;
    if (Calls().fstat(Descriptor(file), &status) != 0) ThrowErrno(errno);
    char resolved[PATH_MAX];
    if (Calls().realpath(path.c_str(), resolved) == nullptr) ThrowErrno(errno, path);
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            resolved};
}

namespace {

// $XDG_STATE_HOME when it names an absolute folder, else ~/.local/state.
std::string StateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return state;
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] == '/') {
        home = variable;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    return home.empty() ? home : home + "/.local/state";
}

// Makes every missing folder of `path`, open to the user alone.
void MakeFolders(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (Calls().mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(errno, folder);
        if (end == std::string::npos) break;
    }
    struct stat status;
    if (Calls().stat(path.c_str(), &status) != 0) ThrowErrno(errno, path);
    if (!S_ISDIR(status.st_mode)) throw IoError(kPathNotFound);
}

}  // namespace

std::string StateFolder(bool create) {
    const std::string home = StateHome();
    if (home.empty()) return home;
    const std::string folder = home + "/phonebook";
    if (folder.size() + 32 > kMaxPath) return {};
    if (create) MakeFolders(folder);
    return folder + "/";
}

File CreatePrivateFile(const std::string& path) {
    const int fd = Calls().open(
        path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) ThrowErrno(errno, path);
    File file(fd);
    // A file left from before may have been opened to others meanwhile.
    if (Calls().fchmod(fd, 0600) != 0) ThrowErrno(errno);
    return file;
}

File OpenExistingFile(const std::string& path) {
    const int fd = Calls().open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        if (errno == ENOENT) return File();
        ThrowErrno(errno, path);
    }
    File file(fd);
    struct stat status;
    if (Calls().fstat(fd, &status) != 0) ThrowErrno(errno);
    // Only a plain file of this user's is one of the user's own.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return File();
    return file;
}

void RemoveFile(const std::string& path) {
    if (Calls().unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno);
}

void SyncFolderOf(const std::string& path) noexcept {
    SyncFolder(FolderOf(path));
}

std::filesystem::path FileSystemPath(const std::string& path) {
    return std::filesystem::path(path);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           SameFile(first, second);
}

void IgnoreFileSizeSignal() {
    // Beyond the file size limit the system sends SIGXFSZ, which ends the
    // program by default; ignored, the write fails with EFBIG instead, and
    // the program reports it (code 223) with the database whole.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace db::platform

#endif  // !_WIN32
