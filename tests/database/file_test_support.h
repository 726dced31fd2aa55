// Shared helpers of the file layer tests: a scratch folder, byte-exact file
// access, a child process that holds a lock, a file size limit, failing
// system calls through the file layer's call table, and the tables of the
// operations that write a database and of the paths they refuse.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/contact_edit.h"
#include "database/contact_list.h"
#include "database/database_file.h"
#include "database/database_io.h"
#include "database/file_posix.h"
#include "database/io_error.h"
#include "tests/database/reference_operations.h"

namespace db {
// Failures print the fields as text, not the object's bytes.
inline void PrintTo(const Contact& contact, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(contact.name) << ", "
         << ::testing::PrintToString(contact.phone) << "}";
}
}  // namespace db

namespace filetest {

inline db::DatabaseFile Bound(const std::string& path) {
    db::DatabaseFile file;
    file.Bind(path);
    return file;
}

using db::Contact;
using db::ContactList;

// A fresh folder for one test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/phonebook-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempDir() {
        ::nftw(
            root_.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view name) const { return root_ + "/" + std::string(name); }

    // Names in the folder (or a subfolder), sorted; "." and ".." left out.
    std::vector<std::string> Entries(std::string_view sub = {}) const {
        std::vector<std::string> names;
        const std::string folder = sub.empty() ? root_ : path(sub);
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string root_;
};

inline bool Exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + path);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

inline void WriteBytes(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) throw std::runtime_error("write failed");
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    ::fchmod(fd, mode);
    ::close(fd);
}

inline mode_t ModeOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("stat failed");
    return status.st_mode & 07777;
}

inline std::size_t OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    std::size_t count = 0;
    while (dir != nullptr && ::readdir(dir) != nullptr) ++count;
    if (dir != nullptr) ::closedir(dir);
    return count;
}

// The code of the IoError `action` throws; 0 when it throws none.
template <class Action>
int ErrorCode(Action&& action) {
    try {
        action();
    } catch (const db::IoError& error) {
        return error.code();
    }
    return 0;
}

inline ContactList List(std::initializer_list<Contact> contacts) {
    return ContactList::from(std::vector<Contact>(contacts));
}

// A child process that holds the file with a lock, taken with its own calls
// (not the file layer's), until this object is destroyed.
class LockHolder {
public:
    LockHolder(const std::string& path, bool exclusive) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char status = 'F';
            const int fd = ::open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
            struct flock lock = {};
            lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0) status = 'L';
            (void)!::write(ready[1], &status, 1);
            char byte;
            (void)!::read(release[0], &byte, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char status = 0;
        (void)!::read(ready[0], &status, 1);
        ::close(ready[0]);
        locked_ = status == 'L';
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }

    void Release() {
        if (pid_ <= 0) return;
        ::close(release_);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int release_ = -1;
    bool locked_ = false;
};

// Writes beyond `bytes` fail with EFBIG while this lives (SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_;
    sighandler_t previous_;
};

// Lets a test put its own functions into the file layer's call table; the
// real calls come back when this is destroyed.
class CallTable {
public:
    CallTable() = default;
    ~CallTable() { db::platform::Calls() = db::platform::RealCalls(); }
    CallTable(const CallTable&) = delete;
    CallTable& operator=(const CallTable&) = delete;

    db::platform::SystemCalls& calls() { return db::platform::Calls(); }
    static const db::platform::SystemCalls& Real() { return db::platform::RealCalls(); }
};

// Makes the n-th call (from 1) through the file layer's call table fail with
// `error`, or every call from the n-th on when `persistent`, the way SQLite's
// I/O error tests do. A failing close still closes: that is what close does.
class FailingCalls {
public:
    explicit FailingCalls(long n, int error = EIO, bool persistent = false) {
        State() = {n, 0, error, persistent, {}, 0, 0, false};
        auto& calls = db::platform::Calls();
        calls.open = [](const char* p, int f, mode_t m) {
            if ((f & O_CREAT) != 0 && State().refuseNewFiles != 0 && !InStateFolder(p)) {
                errno = State().refuseNewFiles;
                return -1;
            }
            return Fail("open") ? -1 : Real().open(p, f, m);
        };
        calls.close = [](int fd) {
            const int result = Real().close(fd);
            return Fail("close") ? -1 : result;
        };
        calls.pread = [](int fd, void* b, size_t s, off_t o) -> ssize_t {
            return Fail("pread") ? -1 : Real().pread(fd, b, s, o);
        };
        calls.pwrite = [](int fd, const void* b, size_t s, off_t o) -> ssize_t {
            return Fail("pwrite") ? -1 : Real().pwrite(fd, b, s, o);
        };
        calls.write = [](int fd, const void* b, size_t s) -> ssize_t {
            return Fail("write") ? -1 : Real().write(fd, b, s);
        };
        calls.fsync = [](int fd) { return Fail("fsync") ? -1 : Real().fsync(fd); };
        calls.ftruncate = [](int fd, off_t l) {
            return Fail("ftruncate") ? -1 : Real().ftruncate(fd, l);
        };
        calls.fstat = [](int fd, struct stat* s) {
            return Fail("fstat") ? -1 : Real().fstat(fd, s);
        };
        calls.stat = [](const char* p, struct stat* s) {
            return Fail("stat") ? -1 : Real().stat(p, s);
        };
        calls.lstat = [](const char* p, struct stat* s) {
            return Fail("lstat") ? -1 : Real().lstat(p, s);
        };
        calls.readlink = [](const char* p, char* b, size_t s) -> ssize_t {
            return Fail("readlink") ? -1 : Real().readlink(p, b, s);
        };
        calls.lock = [](int fd, bool e) { return Fail("lock") ? -1 : Real().lock(fd, e); };
        calls.fchmod = [](int fd, mode_t m) { return Fail("fchmod") ? -1 : Real().fchmod(fd, m); };
        calls.fchown = [](int fd, uid_t u, gid_t g) {
            return Fail("fchown") ? -1 : Real().fchown(fd, u, g);
        };
        calls.rename = [](const char* a, const char* b) {
            if (Fail("rename")) return -1;
            if (State().refuseRenames != 0) {
                errno = State().refuseRenames;
                return -1;
            }
            return Real().rename(a, b);
        };
        calls.unlink = [](const char* p) { return Fail("unlink") ? -1 : Real().unlink(p); };
        calls.mkdir = [](const char* p, mode_t m) {
            return Fail("mkdir") ? -1 : Real().mkdir(p, m);
        };
        calls.realpath = [](const char* p, char* r) -> char* {
            return Fail("realpath") ? nullptr : Real().realpath(p, r);
        };
    }
    ~FailingCalls() { db::platform::Calls() = db::platform::RealCalls(); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

    // From now on every open that would create a file fails with `error`
    // (none: 0), apart from the count: a folder where no new file may be
    // made. The user's state folder, where journals go, is not refused.
    void RefuseNewFiles(int error) { State().refuseNewFiles = error; }

    // From now on every rename fails with `error` (none: 0), apart from the
    // count: a file that may be written but not replaced.
    void RefuseRenames(int error) { State().refuseRenames = error; }

    // The n-th call ends the process with _exit(kDied) instead of failing:
    // a crash right before that call, with nothing cleaned up. For a child
    // process.
    static constexpr int kDied = 77;
    void DieInstead() { State().die = true; }

    // Calls seen so far, and the names of those that failed.
    long calls() const { return State().count; }
    const std::vector<std::string>& failed() const { return State().failed; }

private:
    struct Fault {
        long target;
        long count;
        int error;
        bool persistent;
        std::vector<std::string> failed;
        int refuseNewFiles;
        int refuseRenames;
        bool die;
    };
    static Fault& State() {
        static Fault fault;
        return fault;
    }
    static const db::platform::SystemCalls& Real() { return db::platform::RealCalls(); }
    static bool InStateFolder(const char* path) {
        const char* state = std::getenv("XDG_STATE_HOME");
        return state != nullptr && *state != '\0' &&
               std::string_view(path).starts_with(std::string(state) + "/");
    }
    static bool Fail(const char* name) {
        Fault& fault = State();
        ++fault.count;
        const bool fail =
            fault.count == fault.target || (fault.persistent && fault.count > fault.target);
        if (!fail) return false;
        if (fault.die) ::_exit(kDied);
        fault.failed.push_back(name);
        errno = fault.error;
        return true;
    }
};

// The names in the file layer's state folder (the journals), sorted.
inline std::vector<std::string> StateFolderEntries() {
    std::vector<std::string> names;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state == nullptr) return names;
    const std::string folder = std::string(state) + "/phonebook";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A folder where no new file may be made while this lives: every open that
// would create a file fails with `error` (EACCES, EPERM, EROFS...).
class NewFilesRefused {
public:
    explicit NewFilesRefused(int error) : calls_(0) { calls_.RefuseNewFiles(error); }

private:
    FailingCalls calls_;
};

// A database out of order, as the operations below start from.
inline const std::string kUnsorted = "B\r\n1\r\nA\r\n2\r\n";

// An operation that writes a database. Every one must keep what the file
// layer promises (locks, refusals, safe replacement), so tests go through
// the table rather than a list of their own.
struct WritingOperation {
    const char* label;
    void (*run)(const db::DatabaseFile& file);
    std::string after;  // the file's bytes after it, from kUnsorted
    bool creates;       // makes a missing file
    bool replaces;      // writes a new file and renames it over the old one
};

inline const std::vector<WritingOperation>& WritingOperations() {
    static const std::vector<WritingOperation> operations = {
        {"append",
         [](const db::DatabaseFile& f) {
             db::AppendContact(f, {"C", "3"});
         },
         kUnsorted + "C\r\n3\r\n", false, false},
        {"add",
         [](const db::DatabaseFile& f) {
             db::AddContact(f, {"C", "3"});
         },
         "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n", false, true},
        {"delete", [](const db::DatabaseFile& f) { db::DeleteContacts(f, "A"); }, "B\r\n1\r\n",
         false, true},
        {"sort", [](const db::DatabaseFile& f) { db::SortDatabaseFile(f); }, "A\r\n2\r\nB\r\n1\r\n",
         false, true},
        {"rewrite",
         [](const db::DatabaseFile& f) {
             db::RewriteDatabase(f, List({{"C", "3"}}));
         },
         "C\r\n3\r\n", true, true},
        {"create empty", [](const db::DatabaseFile& f) { db::CreateEmptyDatabase(f.path()); }, "",
         true, true},
    };
    return operations;
}

// A path an operation that does not create its file refuses, and the code
// it refuses with; MakeRefusedPaths() makes them in a folder.
struct Refusal {
    const char* label;
    std::string name;  // in the folder; empty: an empty path
    int code;
};

inline const std::vector<Refusal>& Refusals() {
    static const std::vector<Refusal> refusals = {
        {"missing file is not created", "missing.dat", 2},
        {"missing folder", "no/db.dat", 3},
        {"read-only file", "readonly.dat", 5},
        {"folder as the path", "folder", 5},
        {"named pipe", "fifo", 5},
        {"empty path", "", 3},
    };
    return refusals;
}

// The read-only file (holding kUnsorted), the folder and the named pipe the
// refusals name.
inline void MakeRefusedPaths(const TempDir& dir) {
    WriteBytes(dir.path("readonly.dat"), kUnsorted, 0444);
    if (::mkdir(dir.path("folder").c_str(), 0755) != 0) throw std::runtime_error("mkdir failed");
    if (::mkfifo(dir.path("fifo").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

inline std::string RefusedPath(const TempDir& dir, const Refusal& refusal) {
    return refusal.name.empty() ? std::string() : dir.path(refusal.name);
}

}  // namespace filetest
