// Safe replacement on POSIX: a new file beside the old one, renamed over it;
// where that cannot be, the file is rewritten in place through the rollback
// journal.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/file_posix.h"
#include "database/in_place_rewrite.h"
#include "database/io_error.h"

namespace db::platform {

using namespace posix;

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr std::size_t kTagDigits = 8;
constexpr std::string_view kTemporaryEnd = ".tmp";

// ".<name>." in the folder, the name cut to stay within the limits of a
// name and of a path; a tag of hex digits and ".tmp" follow.
std::string TemporaryStart(const std::string& folder, const std::string& name) {
    const std::size_t fixed = folder.size() + 3 + kTagDigits + kTemporaryEnd.size();
    const std::size_t room = fixed >= kMaxPath ? 0 : std::min<std::size_t>(200, kMaxPath - fixed);
    std::string start = ".";
    start.append(name, 0, room);
    start.push_back('.');
    return start;
}

std::string TemporaryName(const std::string& folder, const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long tag = (static_cast<unsigned long long>(::getpid()) << 32) ^
                                   static_cast<unsigned long long>(now) ^ (++counter * 2654435761u);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%08llx.tmp", tag & 0xffffffffull);
    return folder + "/" + TemporaryStart(folder, name) + suffix;
}

bool IsTemporaryOf(const std::string& entry, const std::string& start) {
    if (entry.size() != start.size() + kTagDigits + kTemporaryEnd.size()) return false;
    if (entry.compare(0, start.size(), start) != 0) return false;
    if (entry.compare(start.size() + kTagDigits, kTemporaryEnd.size(), kTemporaryEnd) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(start.size()),
                       entry.begin() + static_cast<std::ptrdiff_t>(start.size() + kTagDigits),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A writer killed between making its new file and renaming it leaves the
// file behind. Each writer holds a lock on its new file while it lives, so
// one that nobody holds is such a leftover. Best effort: what cannot be
// looked at or removed stays.
void RemoveLeftTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::string start = TemporaryStart(folder, name);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (IsTemporaryOf(entry->d_name, start)) found.push_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& entry : found) {
        const std::string path = folder + "/" + entry;
        const int fd = Calls().open(path.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
        if (fd < 0) continue;
        File file(fd);
        struct stat status;
        if (Calls().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) continue;
        try {
            // Without locks a live writer cannot be told from a dead one.
            if (TryLock(fd, false) != LockResult::Taken) continue;
        } catch (const IoError&) {
            continue;
        }
        (void)Calls().unlink(path.c_str());
    }
}

// The refusals of a rename over a file that may still be written where it
// stands: another user's file in a sticky folder (EPERM), a file that is a
// mount point of its own (EBUSY), a name on another file system (EXDEV), a
// folder that may no longer be written (EACCES).
bool RenameRefused(int error) {
    return error == EPERM || error == EBUSY || error == EXDEV || error == EACCES;
}

}  // namespace

// The new file beside the target, or the target itself when it is
// rewritten in place.
struct Replacement::State {
    void Open(const std::string& path, File* held);
    void MakeTemporary();
    void Flush();
    void Put(std::string_view bytes);
    void Abandon() noexcept;
    void TakeOverOwnerAndMode();
    void Commit();
    void CommitInPlace();
    void RewriteInPlaceFrom(File& source);

    std::string target_;
    std::string folder_;
    std::string name_;
    std::string temporary_;
    File lock_;
    File* locked_ = nullptr;  // the target, held exclusively: `held` or lock_
    File output_;
    bool created_ = false;
    bool committed_ = false;
    bool existed_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string buffer_;
    std::unique_ptr<InPlaceRewrite> inPlace_;
};

Replacement::Replacement(const std::string& path, File* held) : state_(std::make_unique<State>()) {
    state_->Open(path, held);
}

Replacement::~Replacement() {
    if (!state_->committed_) state_->Abandon();
}

// A large run (most of a file, as a change writes it) goes out as it
// stands rather than through the buffer, which would copy all of it once
// more.
void Replacement::Write(std::string_view bytes) {
    if (bytes.size() >= kWriteChunk) {
        state_->Flush();
        state_->Put(bytes);
        return;
    }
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
        locked_ = held != nullptr ? held : &lock_;
        mode_ = status.st_mode & 07777;
        owner_ = status.st_uid;
        group_ = status.st_gid;
    } else if (held != nullptr) {
        throw IoError(kSharingViolation);
    }
    name_ = NameOf(target_);
    folder_ = FolderOf(target_);
    if (name_.empty()) throw IoError(kPathNotFound);
    struct stat folderStatus;
    if (Calls().stat(folder_.c_str(), &folderStatus) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw IoError(kPathNotFound);
        ThrowErrno(errno);
    }
    if (!S_ISDIR(folderStatus.st_mode)) throw IoError(kPathNotFound);
    // Holding the file, this writer is the only one of it: every new file
    // of it that nobody holds was left by a writer that died.
    if (existed_) RemoveLeftTemporaries(folder_, name_);
    MakeTemporary();
}

void Replacement::State::MakeTemporary() {
    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryName(folder_, name_);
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
        // data, rewrite it in place, crash-safe through the journal. Only
        // then: everywhere else the safe replacement stays, and a read-only
        // file, a missing folder or a new file in such a folder are still
        // refused above or below.
        if (existed_ && (error == EACCES || error == EPERM || error == EROFS)) {
            inPlace_ = std::make_unique<InPlaceRewrite>(*locked_, target_);
            return;
        }
        ThrowErrno(error, temporary_);
    }
    try {
        // Marks the new file as a live writer's (see RemoveLeftTemporaries).
        if (TryLock(Descriptor(output_), true) == LockResult::Held)
            throw IoError(kSharingViolation);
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
    bool kept = status.st_uid == owner_ && status.st_gid == group_;
    if (!kept && status.st_uid != owner_) kept = Calls().fchown(fd, owner_, group_) == 0;
    if (!kept && status.st_gid != group_) (void)Calls().fchown(fd, static_cast<uid_t>(-1), group_);
    if (Calls().fchmod(fd, mode_) != 0) ThrowErrno(errno);
}

void Replacement::State::Abandon() noexcept {
    // In place, destroying the rewrite puts the old content back.
    inPlace_.reset();
    if (output_.IsOpen()) {
        File output = std::move(output_);
    }
    if (created_) {
        (void)Calls().unlink(temporary_.c_str());
        created_ = false;
    }
}

void Replacement::State::Flush() {
    if (buffer_.empty()) return;
    Put(buffer_);
    buffer_.clear();
}

void Replacement::State::Put(std::string_view bytes) {
    if (inPlace_ != nullptr) {
        inPlace_->Write(bytes);
        return;
    }
    while (!bytes.empty()) {
        const ssize_t n = Calls().write(Descriptor(output_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) ThrowErrno(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Replacement::State::CommitInPlace() {
    inPlace_->Commit();
    committed_ = true;
    inPlace_.reset();
    // Still under the exclusive lock until here. The new content is on
    // the disk; a failing close is reported all the same.
    locked_->Close();
}

// The new content, written to the new file already, goes into the target
// where it stands.
void Replacement::State::RewriteInPlaceFrom(File& source) {
    inPlace_ = std::make_unique<InPlaceRewrite>(*locked_, target_);
    auto chunk = std::make_unique_for_overwrite<char[]>(kWriteChunk);
    for (std::uint64_t offset = 0;;) {
        const std::size_t n = source.ReadAt(offset, chunk.get(), kWriteChunk);
        if (n == 0) break;
        inPlace_->Write({chunk.get(), n});
        offset += n;
    }
    CommitInPlace();
}

void Replacement::State::Commit() {
    Flush();
    if (inPlace_ != nullptr) {
        CommitInPlace();
        return;
    }
    output_.Sync();
    output_.Close();
    if (Calls().rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (!existed_ || !RenameRefused(error)) ThrowErrno(error, target_);
        // The file may be written but not replaced: take the new content
        // from the new file, which then goes, and write it in place.
        const int fd = Calls().open(temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) ThrowErrno(errno);
        File source(fd);
        if (Calls().unlink(temporary_.c_str()) != 0) ThrowErrno(errno);
        created_ = false;
        RewriteInPlaceFrom(source);
        return;
    }
    created_ = false;
    committed_ = true;
    SyncFolder(folder_);
    // The old file is gone from its name; nothing was written to it, so how
    // its close goes changes nothing.
    File old = std::move(lock_);
}

}  // namespace db::platform

#endif  // !_WIN32
