// The POSIX side of the lock beside a database on a share: the file
// system's type from statfs, a folder made as the lock (which the server
// decides), and a take-over that never removes a live writer's lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "database/platform/file_posix.h"
#include "database/platform/io_error.h"
#include "database/platform/share_lock.h"
#include "database/platform/sharing_retry.h"

namespace db::platform {

namespace {

// File systems whose byte-range locks may stay on this machine, or that
// reach a server of their own (magic numbers of linux/magic.h and the
// CIFS and SMB2 clients).
bool IsNetworkFolder(const std::string& folder) {
    struct statfs info;
    if (::statfs(folder.c_str(), &info) != 0) return false;
    switch (static_cast<std::uint32_t>(info.f_type)) {
        case 0x65735546u:  // FUSE: smbnetfs, sshfs, ...
        case 0x0000517Bu:  // SMB
        case 0xFF534D42u:  // CIFS
        case 0xFE534D42u:  // SMB2
        case 0x00006969u:  // NFS
        case 0x01021997u:  // 9P
        case 0x5346414Fu:  // AFS
        case 0x73757245u:  // Coda
        case 0x00C36400u:  // Ceph
            return true;
        default:
            return false;
    }
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool posix::InNetworkFolder(const std::string& path) {
    return IsNetworkFolder(FolderOf(path));
}

namespace {

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

// The lock file's content: who holds it, and a token no other writer has.
std::string Content() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    static unsigned counter = 0;
    char token[64];
    std::snprintf(token, sizeof token, "%lld.%09ld.%u", static_cast<long long>(now.tv_sec),
                  now.tv_nsec, ++counter);
    return "host " + HostName() + "\nprocess " + std::to_string(::getpid()) + "\ntoken " + token +
           "\n";
}

std::string OwnerOf(const std::string& lock) {
    return lock + "/owner";
}

// The lock folder's owner file, and the folder's own status (its change
// time is when it was made); false when the folder is gone. An owner file
// not yet there leaves `content` empty.
bool ReadLock(const std::string& lock, std::string& content, struct stat& status) {
    content.clear();
    if (::stat(lock.c_str(), &status) != 0) return false;
    const int fd = ::open(OwnerOf(lock).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && content.size() < 4096)
        content.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return n >= 0;
}

std::string Field(const std::string& content, const std::string& key) {
    const std::string start = key + " ";
    std::size_t at = content.rfind("\n" + start);
    at = content.compare(0, start.size(), start) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    if (at == std::string::npos) return {};
    const std::size_t end = content.find('\n', at);
    return content.substr(at + start.size(),
                          end == std::string::npos ? end : end - at - start.size());
}

// A writer writes its owner file at once after making the folder: one still
// without its last line after this long was left by a writer killed in
// between.
constexpr std::time_t kUnfinishedAfter = 10;

// Left by a writer that died: this host's whose process is gone, one never
// finished, or any older than the bound.
bool IsStale(const std::string& content, const struct stat& status) {
    const std::time_t age = std::time(nullptr) - status.st_mtime;
    if (Field(content, "token").empty()) return age > kUnfinishedAfter;
    const std::string host = Field(content, "host");
    const std::string process = Field(content, "process");
    if (!host.empty() && host == HostName() && !process.empty()) {
        char* end = nullptr;
        const long pid = std::strtol(process.c_str(), &end, 10);
        if (end != nullptr && *end == '\0' && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH)
            return true;
    }
    return age > std::chrono::seconds(ShareLock::kStaleAfter).count();
}

// A FUSE client closes a file on the server only some moments after
// close() returns, and the server refuses to remove what is still open
// (EBUSY): such a removal is tried again a while.
int Retrying(const std::function<int()>& call) {
    for (int attempt = 0;; ++attempt) {
        if (call() == 0) return 0;
        if ((errno != EBUSY && errno != ENOTEMPTY) || attempt >= 200) return -1;
        ::usleep(5000);
    }
}

void RemoveLock(const std::string& lock) {
    Retrying([&] {
        const int gone = ::unlink(OwnerOf(lock).c_str());
        return gone == 0 || errno == ENOENT ? 0 : -1;
    });
    Retrying([&] { return ::rmdir(lock.c_str()); });
}

enum class Made { Yes, Taken, NotHere };

// The lock is a folder: an exclusive create of a file is not decided by
// the server on every client (through smbnetfs two clients racing both
// make it), while making a folder is, on every file server.
Made CreateLock(const std::string& lock, const std::string& content) {
    // Only a folder that plainly takes nothing new from this user goes
    // without; anything else may be another writer's making under way, and
    // is waited out as one.
    if (::mkdir(lock.c_str(), 0777) != 0)
        return errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT
                   ? Made::NotHere
                   : Made::Taken;
    const int fd =
        ::open(OwnerOf(lock).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool written = fd >= 0 && ::write(fd, content.data(), content.size()) ==
                                  static_cast<ssize_t>(content.size());
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (!written) {
        RemoveLock(lock);
        return Made::NotHere;
    }
    return Made::Yes;
}

// Moves a stale lock folder away under a name of this writer's own, so
// that of several writers taking it over at once only one has it; one that
// finds it has moved a live writer's lock instead (made just after the
// stale one went) puts it back. True when the stale one is gone.
bool TakeOver(const std::string& lock, const std::string& stale) {
    const std::string aside = lock + "." + std::to_string(::getpid()) + ".stale";
    if (::rename(lock.c_str(), aside.c_str()) != 0) return errno == ENOENT;
    std::string moved;
    struct stat status {};
    if (ReadLock(aside, moved, status) && moved != stale) {
        ::rename(aside.c_str(), lock.c_str());
        return false;
    }
    RemoveLock(aside);
    return true;
}

}  // namespace

std::string ShareLock::LockPathOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + ".lock";
}

ShareLock::ShareLock(const std::string& path, Where where) {
    if (where == Where::NetworkFolders && !IsNetworkFolder(FolderOf(path))) return;
    // Another writer's change is waited out a moment, as a held database
    // is by its opening.
    OpenRidingOutSharing([&] {
        Take(LockPathOf(path));
        return File();
    });
}

void ShareLock::Take(const std::string& lockPath) {
    const std::string content = Content();
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (CreateLock(lockPath, content)) {
            case Made::Yes:
                lockPath_ = lockPath;
                content_ = content;
                return;
            case Made::NotHere:
                return;
            case Made::Taken:
                break;
        }
        std::string found;
        struct stat status {};
        // Gone since the create: try again. A live writer's: wait for it.
        if (ReadLock(lockPath, found, status)) {
            if (!IsStale(found, status) || !TakeOver(lockPath, found)) break;
        }
    }
    throw IoError(kSharingViolation);
}

// Nobody else removes the lock of a live writer younger than the bound, so
// it is this writer's own.
ShareLock::~ShareLock() {
    if (!lockPath_.empty()) RemoveLock(lockPath_);
}

}  // namespace db::platform
