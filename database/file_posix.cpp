#if !defined(_WIN32)

#include "database/file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "database/io_error.h"

namespace db::platform {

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
    RealOpen, ::close, ::pread,    ::pwrite, ::write,  ::fsync,  ::ftruncate, ::fstat,
    ::stat,   ::lstat, ::readlink, RealLock, ::fchmod, ::fchown, ::rename,    ::unlink,
};

SystemCalls gCalls = kRealCalls;

constexpr std::size_t kMaxPath = PATH_MAX - 1;
constexpr std::size_t kWriteChunk = 1 << 20;
constexpr int kMaxLinks = 40;
constexpr int kMaxAttempts = 100;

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

bool IsFolder(const std::string& path) {
    struct stat status;
    return Calls().stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

// Opens and locks the file at `path`, making sure that the path still names
// the locked file: another copy may have renamed a new file over it between
// the open and the lock, and a lock on the old one keeps nobody out.
File OpenLocked(const std::string& path, bool exclusive) {
    CheckPath(path);
    const int flags = (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const int fd = Calls().open(path.c_str(), flags, 0);
        if (fd < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, path);
        }
        File file(fd);
        struct stat opened;
        if (Calls().fstat(fd, &opened) != 0) ThrowErrno(errno);
        // Only a plain file is a database; a folder opens for reading here.
        if (!S_ISREG(opened.st_mode)) throw IoError(kAccessDenied);
        // Even root may write a file without write bits; the program does not.
        if (exclusive && ReadOnly(opened)) throw IoError(kAccessDenied);
        if (Calls().lock(fd, exclusive) != 0) {
            if (errno == EAGAIN || errno == EACCES) throw IoError(kSharingViolation);
            ThrowErrno(errno);
        }
        struct stat named;
        if (Calls().stat(path.c_str(), &named) != 0) {
            if (errno == ENOENT) continue;  // removed meanwhile; open says so
            ThrowErrno(errno, path);
        }
        if (SameFile(opened, named)) return file;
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

std::string TemporaryName(const std::string& folder, const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long tag = (static_cast<unsigned long long>(::getpid()) << 32) ^
                                   static_cast<unsigned long long>(now) ^ (++counter * 2654435761u);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", tag & 0xffffffffull);
    // Stay within the limits of a name and of a path.
    std::size_t room = 200;
    const std::size_t fixed = folder.size() + 2 + std::char_traits<char>::length(suffix);
    room = fixed >= kMaxPath ? 0 : std::min(room, kMaxPath - fixed);
    return folder + "/." + name.substr(0, room) + suffix;
}

void SyncFolder(const std::string& folder) noexcept {
    // Makes the new name survive a crash. Some file systems cannot sync a
    // folder; the replacement has happened either way, so this is best effort.
    const int fd = Calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    (void)Calls().fsync(fd);
    (void)Calls().close(fd);
}

}  // namespace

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
    return OpenLocked(path, false);
}

File OpenForAppending(const std::string& path) {
    return OpenLocked(path, true);
}

// The new file beside the target, or the target itself when it is
// rewritten in place.
struct Replacement::State {
    void Open(const std::string& path, File* held);
    void Flush();
    void Abandon() noexcept;
    void TakeOverOwnerAndMode();
    void StartInPlace(File* target);
    void Commit();

    std::string target_;
    std::string folder_;
    std::string temporary_;
    File lock_;
    File output_;
    bool created_ = false;
    bool committed_ = false;
    bool existed_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string buffer_;
    // In place: the locked file written, its old bytes, whether it was
    // emptied already, and how much of the new content it holds.
    File* inPlace_ = nullptr;
    std::string previous_;
    bool truncated_ = false;
    std::uint64_t written_ = 0;
};

Replacement::Replacement(const std::string& path, File* held) : state_(std::make_unique<State>()) {
    state_->Open(path, held);
}

Replacement::~Replacement() {
    if (!state_->committed_) state_->Abandon();
}

void Replacement::Write(std::string_view bytes) {
    state_->buffer_.append(bytes);
    if (state_->buffer_.size() >= kWriteChunk) state_->Flush();
}

void Replacement::Commit() {
    state_->Commit();
}

void Replacement::State::Open(const std::string& path, File* held) {
    CheckPath(path);
    struct stat status;
    for (int attempt = 0;; ++attempt) {
        target_ = path;
        existed_ = ResolveTarget(target_, status);
        if (!existed_ || held != nullptr) break;
        if (!S_ISREG(status.st_mode) || ReadOnly(status)) throw IoError(kAccessDenied);
        // Hold the old file against other writers and readers until it is
        // replaced; a reader of the old content gives 32 here.
        try {
            lock_ = OpenForAppending(target_);
        } catch (const IoError& error) {
            // Gone between the look and the open: it counts as missing.
            if (error.code() == kFileNotFound && attempt < kMaxAttempts) continue;
            throw;
        }
        if (Calls().fstat(Descriptor(lock_), &status) != 0) ThrowErrno(errno);
        break;
    }
    if (existed_) {
        if (!S_ISREG(status.st_mode) || ReadOnly(status)) throw IoError(kAccessDenied);
        if (held != nullptr) {
            // The caller read the file it holds; replacing another one would
            // overwrite what it has not seen.
            struct stat heldStatus;
            if (Calls().fstat(Descriptor(*held), &heldStatus) != 0) ThrowErrno(errno);
            if (!SameFile(heldStatus, status)) throw IoError(kSharingViolation);
        }
        mode_ = status.st_mode & 07777;
        owner_ = status.st_uid;
        group_ = status.st_gid;
    } else if (held != nullptr) {
        throw IoError(kSharingViolation);
    }
    const std::string name = NameOf(target_);
    folder_ = FolderOf(target_);
    if (name.empty()) throw IoError(kPathNotFound);
    struct stat folderStatus;
    if (Calls().stat(folder_.c_str(), &folderStatus) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw IoError(kPathNotFound);
        ThrowErrno(errno);
    }
    if (!S_ISDIR(folderStatus.st_mode)) throw IoError(kPathNotFound);

    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryName(folder_, name);
        // A new database gets the permissions of any new file, 0666 under
        // the umask. The new content of an existing one starts private and
        // takes the old file's owner and bits before a byte is written, so
        // that a private database is never open to others on its way.
        const mode_t createMode = existed_ ? 0600 : 0666;
        const int fd = Calls().open(temporary_.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, createMode);
        if (fd >= 0) {
            output_ = File(fd);
            created_ = true;
            break;
        }
        const int error = errno;
        if ((error == EEXIST || error == EINTR) && attempt < kMaxAttempts) continue;
        // A database the user may write in a folder the user may not write
        // has always been changeable: the file was rewritten where it
        // stands. Replacing it needs a new file in that folder, which the
        // system refuses here; rather than lock the user out of their own
        // data, rewrite it in place, as before. Only then: everywhere else
        // the safe replacement stays, and a read-only file, a missing folder
        // or a new file in such a folder are still refused above or below.
        if (existed_ && (error == EACCES || error == EPERM || error == EROFS)) {
            StartInPlace(held != nullptr ? held : &lock_);
            return;
        }
        ThrowErrno(error, temporary_);
    }
    try {
        if (existed_) TakeOverOwnerAndMode();
    } catch (...) {
        Abandon();
        throw;
    }
}

void Replacement::State::TakeOverOwnerAndMode() {
    const int fd = Descriptor(output_);
    struct stat status;
    if (Calls().fstat(fd, &status) != 0) ThrowErrno(errno);
    // Ownership is kept as far as the system lets us, best effort: all of
    // it for root rewriting another user's file; the group for a user who
    // may not give the file away but belongs to its group. Changing the
    // owner clears set-id bits, so the mode comes after.
    const uid_t owner = owner_;
    const gid_t group = group_;
    bool kept = status.st_uid == owner && status.st_gid == group;
    if (!kept && status.st_uid != owner) kept = Calls().fchown(fd, owner, group) == 0;
    if (!kept && status.st_gid != group) (void)Calls().fchown(fd, static_cast<uid_t>(-1), group);
    if (Calls().fchmod(fd, static_cast<mode_t>(mode_)) != 0) ThrowErrno(errno);
}

void Replacement::State::StartInPlace(File* target) {
    inPlace_ = target;
    // The old bytes, to put back should the new ones fail part-way: in place
    // there is no old file to fall back on.
    const std::uint64_t size = inPlace_->Size();
    previous_.resize(static_cast<std::size_t>(size));
    std::size_t have = 0;
    while (have < previous_.size()) {
        const std::size_t n =
            inPlace_->ReadAt(have, previous_.data() + have, previous_.size() - have);
        if (n == 0) break;
        have += n;
    }
    previous_.resize(have);
}

void Replacement::State::Abandon() noexcept {
    if (inPlace_ != nullptr) {
        if (!truncated_) return;
        // Best effort: the error that brought us here is what gets reported.
        try {
            inPlace_->Truncate(0);
            inPlace_->WriteAt(0, previous_);
            inPlace_->Sync();
        } catch (const IoError&) {
        }
        truncated_ = false;
        return;
    }
    if (output_.is_open()) {
        File output = std::move(output_);
    }
    if (created_) {
        (void)Calls().unlink(temporary_.c_str());
        created_ = false;
    }
}

void Replacement::State::Flush() {
    if (inPlace_ != nullptr) {
        if (!truncated_) {
            inPlace_->Truncate(0);
            truncated_ = true;
        }
        inPlace_->WriteAt(written_, buffer_);
        written_ += buffer_.size();
        buffer_.clear();
        return;
    }
    std::string_view bytes = buffer_;
    while (!bytes.empty()) {
        const ssize_t n = Calls().write(Descriptor(output_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) ThrowErrno(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
}

void Replacement::State::Commit() {
    Flush();
    if (inPlace_ != nullptr) {
        inPlace_->Sync();
        committed_ = true;
        // Still under the exclusive lock until here. The new content is on
        // the disk; a failing close is reported all the same.
        inPlace_->Close();
        return;
    }
    output_.Sync();
    output_.Close();
    if (Calls().rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno(errno, target_);
    created_ = false;
    committed_ = true;
    SyncFolder(folder_);
    // The old file is gone from its name; nothing was written to it, so how
    // its close goes changes nothing.
    File old = std::move(lock_);
}

}  // namespace db::platform

#endif  // !_WIN32
