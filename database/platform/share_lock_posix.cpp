// The POSIX side of the lock beside a database on a share (its policy is in
// share_lock.cpp): the file system's type from statfs, the folder made with
// mkdir (which the server decides), the owner judged by kill(pid, 0).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "database/platform/file_posix.h"
#include "database/platform/share_lock_primitives.h"

namespace db::platform {

namespace {

// File systems whose byte-range locks may stay on this machine, or that
// reach a server of their own (magic numbers of linux/magic.h and the
// CIFS and SMB2 clients).
//
// A folder whose file system cannot be told for the moment (statfs gives
// smbnetfs's I/O error too) counts as a network one: a lock taken where none
// was needed costs a folder made and removed, a change without one where it
// was needed may cost another workstation's change. A folder that is not
// there is left to the operation, which says so.
bool IsNetworkFolder(const std::string& folder) {
    struct statfs info;
    if (Calls().statfs(folder.c_str(), &info) != 0) return errno != ENOENT && errno != ENOTDIR;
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

namespace sharelock {

bool OnNetworkFolder(const std::string& path) {
    return IsNetworkFolder(FolderOf(path));
}

const char* PathSeparators() {
    return "/";
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

std::string SystemName() {
    return "posix";
}

std::uint64_t ProcessNumber() {
    return static_cast<std::uint64_t>(::getpid());
}

bool ProcessGone(std::uint64_t process) {
    const auto pid = static_cast<pid_t>(process);
    if (pid <= 0 || static_cast<std::uint64_t>(pid) != process) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

namespace {

std::string OwnerOf(const std::string& lock) {
    return lock + "/owner";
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

}  // namespace

// A folder that plainly takes nothing new from this user, as opposed to a
// failure of the moment.
bool PlainRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Only a folder that plainly takes nothing new from this user goes
// without; anything else may be another writer's making under way, and is
// waited out as one. Through smbnetfs a folder that is there is not found
// for a moment while another client renames in it: only a folder that is
// really missing goes without, else this writer went on with no lock.
Made MakeFolder(const std::string& lock) {
    if (Calls().mkdir(lock.c_str(), 0777) == 0) return Made::Yes;
    const int error = errno;
    if (PlainRefusal(error)) return Made::NotHere;
    if (error != ENOENT) return Made::Taken;
    struct stat status {};
    return Calls().stat(FolderOf(lock).c_str(), &status) != 0 ? Made::NotHere : Made::Taken;
}

// Only a plain refusal goes without a lock: through smbnetfs the owner file
// is not found for a moment, or the client gives EIO, and a writer that
// went on without the lock then would change the database beside another
// one.
Made WriteOwner(const std::string& lock, const std::string& content) {
    const auto failed = [](int error) { return PlainRefusal(error) ? Made::NotHere : Made::Taken; };
    const int fd = Calls().open(OwnerOf(lock).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    errno = 0;  // a short write sets none: not a refusal
    if (Calls().write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        const int error = errno;
        Calls().close(fd);
        return failed(error);
    }
    if (Calls().close(fd) != 0) return failed(errno);
    return Made::Yes;
}

// The folder's change time is when its owner file was made in it.
bool ReadOwner(const std::string& lock, std::string& content, long long& age) {
    content.clear();
    struct stat status {};
    if (::stat(lock.c_str(), &status) != 0) return false;
    age = static_cast<long long>(std::time(nullptr) - status.st_mtime);
    const int fd = ::open(OwnerOf(lock).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && content.size() < 4096)
        content.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return n >= 0;
}

void RemoveLock(const std::string& lock) {
    Retrying([&] {
        const int gone = ::unlink(OwnerOf(lock).c_str());
        return gone == 0 || errno == ENOENT ? 0 : -1;
    });
    Retrying([&] { return ::rmdir(lock.c_str()); });
}

Moved MoveFolder(const std::string& lock, const std::string& aside) {
    if (::rename(lock.c_str(), aside.c_str()) == 0) return Moved::Yes;
    return errno == ENOENT ? Moved::Gone : Moved::Failed;
}

}  // namespace sharelock

}  // namespace db::platform
