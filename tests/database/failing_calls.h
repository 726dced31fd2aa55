// System calls that fail on purpose, through the file layer's call table:
// the n-th call or all from it on, a file size limit, a folder refusing new
// files; and the journals they may leave in the state folder.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "database/platform/file_win32.h"
#else
#include "database/platform/file_posix.h"
#endif
#include "tests/database/scratch_files.h"

namespace filetest {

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

// The names in the file layer's state folder (the journals), sorted.
inline std::vector<std::string> StateFolderEntries() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state == nullptr) return {};
    return FolderEntries(std::string(state) + "/phonebook");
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

}  // namespace filetest
