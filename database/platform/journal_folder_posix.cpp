// The machine-wide journal folder on POSIX.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "database/platform/file_posix.h"
#include "database/platform/io_error.h"
#include "database/platform/journal_folder.h"

namespace db::platform {

using namespace posix;

namespace {

constexpr const char* kDefaultFolder = "/var/tmp/phonebook";

// Whether the user `uid` belongs to the group `group`, by the group list of
// the user database. An unknown user belongs to none.
bool InGroup(uid_t uid, gid_t group) {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (found->pw_gid == group) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Makes the journal `fd` readable by whoever may read the database, no
// further: by the group only once the journal is the database's group's.
void OpenToReadersOf(const File& database, int fd) {
    struct stat status;
    if (Calls().fstat(Descriptor(database), &status) != 0) ThrowErrno(errno);
    mode_t mode = 0600;
    if ((status.st_mode & S_IRGRP) != 0 &&
        Calls().fchown(fd, static_cast<uid_t>(-1), status.st_gid) == 0)
        mode |= S_IRGRP;
    if ((status.st_mode & S_IROTH) != 0) mode |= S_IROTH;
    if (Calls().fchmod(fd, mode) != 0) ThrowErrno(errno);
}

}  // namespace

std::string JournalFolder() {
    const char* chosen = std::getenv("PHONEBOOK_JOURNAL_FOLDER");
    std::string folder = chosen != nullptr && chosen[0] == '/' ? chosen : kDefaultFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Room for a journal's name after it.
    if (folder.size() + 64 > kMaxPath) return {};
    return folder + "/";
}

bool UsableJournalFolder(const std::string& folder, bool create) {
    if (folder.empty()) return false;
    const std::string path = folder.substr(0, folder.size() - 1);
    if (create && Calls().mkdir(path.c_str(), 01777) != 0 && errno != EEXIST && errno != ENOENT &&
        errno != ENOTDIR && errno != EACCES && errno != EPERM && errno != EROFS) {
        // Refused for what the folder or its parent is, it is judged below;
        // any other failure is reported.
        ThrowErrno(errno);
    }
    struct stat status;
    // Not followed: a link there may be anybody's, pointing anywhere. A
    // failing look is reported; only what is there decides.
    if (Calls().lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return false;
        ThrowErrno(errno);
    }
    if (!S_ISDIR(status.st_mode)) return false;
    // The umask takes bits from a folder just made, sticky bit and all.
    // Ours and sticky, it was made to be shared: every user must be able to
    // add his own, also when a making was stopped before this.
    if (create && status.st_uid == ::geteuid() && (status.st_mode & S_ISVTX) != 0 &&
        (status.st_mode & 07777) != 01777) {
        const int fd =
            Calls().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) ThrowErrno(errno);
        File made(fd);
        if (Calls().fchmod(fd, 01777) != 0) ThrowErrno(errno);
        status.st_mode = S_IFDIR | 01777;
    }
    // Open to others for writing, only the sticky bit keeps our journals
    // ours; without it anybody could remove or swap them.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)
        return false;
    return ::access(path.c_str(), create ? (W_OK | X_OK) : X_OK) == 0;
}

std::string JournalOwnerTag() {
    return std::to_string(::geteuid());
}

File CreateJournalFile(const std::string& path, const File& database) {
    for (int attempt = 0;; ++attempt) {
        const int fd = Calls().open(
            path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            File journal(fd);
            try {
                OpenToReadersOf(database, fd);
            } catch (...) {
                (void)Calls().unlink(path.c_str());
                throw;
            }
            return journal;
        }
        const int error = errno;
        if (error == EINTR && attempt < kMaxAttempts) continue;
        if (error != EEXIST || attempt >= kMaxAttempts) ThrowErrno(error, path);
        // A journal of ours left from before is settled already; anything
        // else at our name is not ours to remove.
        struct stat status;
        if (Calls().lstat(path.c_str(), &status) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) throw IoError(kAccessDenied);
        if (Calls().unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno);
    }
}

File OpenJournalFile(const std::string& path) {
    // Non-blocking, so that a FIFO at the name cannot hold the opening.
    // A failing call is reported: a journal skipped by mistake would let a
    // torn file be read.
    const int fd =
        Calls().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        // Gone meanwhile, a link, a socket, or closed to us as the
        // database is: nothing of ours.
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EACCES) return File();
        ThrowErrno(errno);
    }
    File journal(fd);
    struct stat status;
    if (Calls().fstat(fd, &status) != 0) ThrowErrno(errno);
    if (!S_ISREG(status.st_mode)) return File();
    return journal;
}

std::vector<std::string> FolderNamesLike(const std::string& folder, const std::string& start,
                                         const std::string& end) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() >= start.size() + end.size() && name.starts_with(start) &&
            name.ends_with(end))
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool OwnerMayWrite(const File& journal, const File& database) {
    struct stat journalStatus, databaseStatus;
    if (Calls().fstat(Descriptor(journal), &journalStatus) != 0 ||
        Calls().fstat(Descriptor(database), &databaseStatus) != 0)
        ThrowErrno(errno);
    const uid_t owner = journalStatus.st_uid;
    const mode_t mode = databaseStatus.st_mode;
    // As the system decides it: the owner's bits for the owner, the group's
    // for its members, the others' for the rest. The program writes no file
    // without a write bit, not even for root.
    if (ReadOnly(databaseStatus)) return false;
    if (owner == 0) return true;
    if (owner == databaseStatus.st_uid) return (mode & S_IWUSR) != 0;
    if (InGroup(owner, databaseStatus.st_gid)) return (mode & S_IWGRP) != 0;
    return (mode & S_IWOTH) != 0;
}

bool FileGone(const std::string& path, std::uint64_t device, std::uint64_t number) {
    struct stat status;
    if (Calls().stat(path.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR;
    return static_cast<std::uint64_t>(status.st_dev) != device ||
           static_cast<std::uint64_t>(status.st_ino) != number;
}

}  // namespace db::platform

#endif  // !_WIN32
