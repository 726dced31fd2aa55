// Shared helpers of the file layer tests: a scratch folder, byte-exact file
// access, a child process that holds a lock, a file size limit, failing
// system calls through the file layer's call table, and the tables of the
// operations that write a database and of the paths they refuse.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#include <fstream>
#else
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
#if defined(_WIN32)
#include "database/file_win32.h"
#else
#include "database/file_posix.h"
#endif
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

#if !defined(_WIN32)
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

inline bool MakeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0;
}

// More bytes than any path may have.
inline constexpr std::size_t kTooLong = PATH_MAX;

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

#else
inline std::wstring Wide(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A fresh folder for one test in the user's temporary folder, removed with
// everything in it. Names are UTF-8, as the file layer takes them.
class TempDir {
public:
    TempDir() {
        wchar_t base[MAX_PATH + 1];
        const DWORD size = ::GetTempPathW(MAX_PATH + 1, base);
        if (size == 0 || size > MAX_PATH) throw std::runtime_error("no temporary folder");
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name = std::wstring(base) + L"phonebook-test-" +
                                      std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(++counter);
            if (::CreateDirectoryW(name.c_str(), nullptr)) {
                root_ = Utf8(name);
                return;
            }
        }
        throw std::runtime_error("CreateDirectoryW failed");
    }
    ~TempDir() {
        std::error_code ignored;
        // Read-only files are left behind by remove_all; make them writable.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(Wide(root_), ignored)) {
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(Wide(root_), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view name) const { return root_ + "\\" + std::string(name); }

    // The names in the folder (or in `sub` below it), sorted.
    std::vector<std::string> Entries(std::string_view sub = {}) const {
        std::vector<std::string> names;
        const std::string folder = sub.empty() ? root_ : path(sub);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Wide(folder), error))
            names.push_back(Utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string root_;
};

inline bool Exists(const std::string& path) {
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(Wide(path)), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `mode` as on POSIX: without the owner's write bit the file is read-only.
inline void WriteBytes(const std::string& path, std::string_view bytes, unsigned mode = 0644) {
    const std::wstring name = Wide(path);
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        std::ofstream out(std::filesystem::path(name), std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + path);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("write failed");
    }
    if ((mode & 0200) == 0) ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY);
}

inline bool MakeFolder(const std::string& path) {
    return ::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

inline bool ReadOnly(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// More characters than any path may have.
inline constexpr std::size_t kTooLong = MAX_PATH;
#endif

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

#if !defined(_WIN32)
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

#else
// Another program that holds the file open, as the original program opened
// its files: reading shares reading, writing (read and write access) shares
// reading too. The program is file_holder.exe beside the test program; it
// reports whether it got the file and keeps it until this object is
// destroyed.
class LockHolder {
public:
    LockHolder(const std::string& path, bool exclusive) {
        wchar_t self[MAX_PATH + 1];
        const DWORD size = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
        if (size == 0 || size > MAX_PATH) throw std::runtime_error("GetModuleFileNameW failed");
        const std::wstring holder =
            std::filesystem::path(self).replace_filename(L"file_holder.exe").wstring();
        std::wstring command = L"\"" + holder + L"\" " + (exclusive ? L"write" : L"read") + L" \"" +
                               Wide(path) + L"\"";

        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr, ready = nullptr;
        if (!::CreatePipe(&childIn, &release_, &inherited, 0) ||
            !::CreatePipe(&ready, &childOut, &inherited, 0))
            throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(release_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(ready, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process = {};
        const BOOL started = ::CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr,
                                              TRUE, 0, nullptr, nullptr, &startup, &process);
        ::CloseHandle(childIn);
        ::CloseHandle(childOut);
        if (!started) {
            ::CloseHandle(ready);
            throw std::runtime_error("cannot start file_holder.exe");
        }
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
        char status = 0;
        DWORD got = 0;
        (void)::ReadFile(ready, &status, 1, &got, nullptr);
        ::CloseHandle(ready);
        locked_ = got == 1 && status == 'L';
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }

    // Ends the holder: it closes the file and exits when its input closes.
    void Release() {
        if (process_ == nullptr) return;
        ::CloseHandle(release_);
        ::WaitForSingleObject(process_, INFINITE);
        ::CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE release_ = nullptr;
    bool locked_ = false;
};
#endif

#if !defined(_WIN32)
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

// The names in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> StateFolderEntriesOf(const std::string& folder) {
    std::vector<std::string> names;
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

// The names in the file layer's state folder (the journals), sorted.
inline std::vector<std::string> StateFolderEntries() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state == nullptr) return {};
    return StateFolderEntriesOf(std::string(state) + "/phonebook");
}

#else  // _WIN32

// Makes the n-th call (from 1) through the file layer's call table fail with
// `error`, or every call from the n-th on when `persistent`. A failing
// CloseHandle still closes: that is what it does. The same interface as on
// POSIX, with the system's own codes.
class FailingCalls {
public:
    explicit FailingCalls(long n, int error = ERROR_IO_DEVICE, bool persistent = false) {
        State() = {n, 0, static_cast<DWORD>(error), persistent, {}, 0, 0, false};
        auto& calls = db::platform::Calls();
        calls.createFile = [](LPCWSTR p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d,
                              DWORD f, HANDLE t) -> HANDLE {
            if (d == CREATE_NEW && State().refuseNewFiles != 0 && !InStateFolder(p)) {
                ::SetLastError(State().refuseNewFiles);
                return INVALID_HANDLE_VALUE;
            }
            return Fail("CreateFileW") ? INVALID_HANDLE_VALUE
                                       : Real().createFile(p, a, s, sa, d, f, t);
        };
        calls.closeHandle = [](HANDLE h) {
            const BOOL closed = Real().closeHandle(h);
            return Fail("CloseHandle") ? FALSE : closed;
        };
        calls.readFile = [](HANDLE h, LPVOID b, DWORD size, LPDWORD got, LPOVERLAPPED o) {
            return Fail("ReadFile") ? FALSE : Real().readFile(h, b, size, got, o);
        };
        calls.writeFile = [](HANDLE h, LPCVOID b, DWORD size, LPDWORD done, LPOVERLAPPED o) {
            return Fail("WriteFile") ? FALSE : Real().writeFile(h, b, size, done, o);
        };
        calls.flushFileBuffers = [](HANDLE h) {
            return Fail("FlushFileBuffers") ? FALSE : Real().flushFileBuffers(h);
        };
        calls.getFileSize = [](HANDLE h, PLARGE_INTEGER size) {
            return Fail("GetFileSizeEx") ? FALSE : Real().getFileSize(h, size);
        };
        calls.getFileTime = [](HANDLE h, LPFILETIME c, LPFILETIME a, LPFILETIME w) {
            return Fail("GetFileTime") ? FALSE : Real().getFileTime(h, c, a, w);
        };
        calls.setFileInformation = [](HANDLE h, FILE_INFO_BY_HANDLE_CLASS c, LPVOID i, DWORD size) {
            return Fail("SetFileInformationByHandle") ? FALSE
                                                      : Real().setFileInformation(h, c, i, size);
        };
        calls.getFileInformation = [](HANDLE h, LPBY_HANDLE_FILE_INFORMATION i) {
            return Fail("GetFileInformationByHandle") ? FALSE : Real().getFileInformation(h, i);
        };
        calls.getFinalPathName = [](HANDLE h, LPWSTR b, DWORD size, DWORD f) -> DWORD {
            return Fail("GetFinalPathNameByHandleW") ? 0 : Real().getFinalPathName(h, b, size, f);
        };
        calls.getFileAttributes = [](LPCWSTR p) -> DWORD {
            return Fail("GetFileAttributesW") ? INVALID_FILE_ATTRIBUTES
                                              : Real().getFileAttributes(p);
        };
        calls.setFileAttributes = [](LPCWSTR p, DWORD a) {
            return Fail("SetFileAttributesW") ? FALSE : Real().setFileAttributes(p, a);
        };
        calls.replaceFile = [](LPCWSTR to, LPCWSTR from, LPCWSTR backup, DWORD f, LPVOID e,
                               LPVOID r) {
            if (Fail("ReplaceFileW")) return FALSE;
            if (State().refuseRenames != 0) {
                ::SetLastError(State().refuseRenames);
                return FALSE;
            }
            return Real().replaceFile(to, from, backup, f, e, r);
        };
        calls.moveFile = [](LPCWSTR from, LPCWSTR to, DWORD f) {
            if (Fail("MoveFileExW")) return FALSE;
            // Only a move onto the database; the file layer may still
            // rename its own new file.
            if (State().refuseRenames != 0 && (f & MOVEFILE_REPLACE_EXISTING) != 0) {
                ::SetLastError(State().refuseRenames);
                return FALSE;
            }
            return Real().moveFile(from, to, f);
        };
        calls.deleteFile = [](LPCWSTR p) {
            return Fail("DeleteFileW") ? FALSE : Real().deleteFile(p);
        };
        calls.createDirectory = [](LPCWSTR p, LPSECURITY_ATTRIBUTES sa) {
            return Fail("CreateDirectoryW") ? FALSE : Real().createDirectory(p, sa);
        };
    }
    ~FailingCalls() { db::platform::Calls() = db::platform::RealCalls(); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

    // From now on every new file fails with `error` (none: 0), apart from
    // the count: a folder where no new file may be made. The user's state
    // folder, where journals go, is not refused.
    void RefuseNewFiles(int error) { State().refuseNewFiles = static_cast<DWORD>(error); }

    // From now on every replacement, and every move over an existing name,
    // fails with `error` (none: 0), apart from the count: a file that may
    // be written but not replaced.
    void RefuseRenames(int error) { State().refuseRenames = static_cast<DWORD>(error); }

    // The n-th call ends the process with kDied instead of failing: a crash
    // right before that call, with nothing cleaned up.
    static constexpr int kDied = 77;
    void DieInstead() { State().die = true; }

    // Calls seen so far, and the names of those that failed.
    long calls() const { return State().count; }
    const std::vector<std::string>& failed() const { return State().failed; }

private:
    struct Fault {
        long target;
        long count;
        DWORD error;
        bool persistent;
        std::vector<std::string> failed;
        DWORD refuseNewFiles;
        DWORD refuseRenames;
        bool die;
    };
    static Fault& State() {
        static Fault fault;
        return fault;
    }
    static const db::platform::SystemCalls& Real() { return db::platform::RealCalls(); }
    static bool InStateFolder(LPCWSTR path) {
        wchar_t state[MAX_PATH + 1];
        const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", state, MAX_PATH + 1);
        if (size == 0 || size > MAX_PATH) return false;
        const std::wstring folder = std::wstring(state, size) + L"\\";
        return std::wstring_view(path).starts_with(folder);
    }
    static bool Fail(const char* name) {
        Fault& fault = State();
        ++fault.count;
        const bool fail =
            fault.count == fault.target || (fault.persistent && fault.count > fault.target);
        if (!fail) return false;
        if (fault.die) ::ExitProcess(kDied);
        fault.failed.push_back(name);
        ::SetLastError(fault.error);
        return true;
    }
};

// The names in the file layer's state folder (the journals), sorted.
inline std::vector<std::string> StateFolderEntries() {
    std::vector<std::string> names;
    wchar_t state[MAX_PATH + 1];
    const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", state, MAX_PATH + 1);
    if (size == 0 || size > MAX_PATH) return names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(std::wstring(state, size)) / L"phonebook", error))
        names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The handles the process has open: none may stay open after an operation.
inline std::size_t OpenDescriptors() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}

#endif  // !_WIN32

// A folder where no new file may be made while this lives: every call that
// would create a file fails with `error` (EACCES, EPERM, EROFS on POSIX;
// ERROR_ACCESS_DENIED on Windows).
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
#if !defined(_WIN32)
        {"named pipe", "fifo", 5},
#endif
        {"empty path", "", 3},
    };
    return refusals;
}

// The read-only file (holding kUnsorted), the folder and (on POSIX) the
// named pipe the refusals name.
inline void MakeRefusedPaths(const TempDir& dir) {
    WriteBytes(dir.path("readonly.dat"), kUnsorted, 0444);
    if (!MakeFolder(dir.path("folder"))) throw std::runtime_error("mkdir failed");
#if !defined(_WIN32)
    if (::mkfifo(dir.path("fifo").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
#endif
}

inline std::string RefusedPath(const TempDir& dir, const Refusal& refusal) {
    return refusal.name.empty() ? std::string() : dir.path(refusal.name);
}

}  // namespace filetest
