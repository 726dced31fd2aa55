/*
 * Puts wrappers between the file layer and the system: each passes its arguments to the real call,
 * notes the outcome and hands the result back. On POSIX the whole table is replaced, and the
 * outcomes go into a ring of text lines and into counts of refusals by error name. On Windows two
 * calls are wrapped and refusals are counted by error code, without a ring. TraceCalls must run
 * before the calls that are to be seen, and the print functions read what has gathered since. The
 * state is plain globals without a lock, so the traced calls must come from one thread at a time.
 */
#include "tests/share/call_trace.h"

#if !defined(_WIN32)

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "database/platform/file_posix.h"

namespace sharetest {

namespace {

using db::platform::Calls;
using db::platform::RealCalls;

// The lock folder's makings refused, and its owner file's, by error.
std::map<std::string, long> gFolderRefusals;
std::map<std::string, long> gOwnerRefusals;

// One call and what it gave, as text; a ring of the last ones.
constexpr int kKept = 48;
// Call number n, from 0, goes to slot n % 48, so the 49th call overwrites the first.
std::string gRing[kKept];
// Counts all calls and is not wrapped, so it gives both the next slot and how many lines are held.
long gCount = 0;
// The path each descriptor was opened by, for the calls that take one.
constexpr int kPaths = 1024;
// An entry outlives the close, so the line for the close can still name the path; the next open
// that gets the same number replaces it.
std::string gPathOf[kPaths];

// Returns a reference, hence the static "?" for numbers outside the table, which has to outlive
// the call.
const std::string& PathOf(int fd) {
    static const std::string unknown = "?";
    return fd >= 0 && fd < kPaths ? gPathOf[fd] : unknown;
}

// Records "call(what) = result" (with the errno's name on failure) and
// gives the result back with errno as the call left it.
template <class Result>
Result Note(const char* call, const std::string& what, Result result) {
    // Taken first, because building the line may allocate and change errno.
    const int error = errno;
    std::string line = std::string(call) + "(" + what + ") = " + std::to_string(result);
    if (result < 0) line += std::string(" ") + strerrorname_np(error);
    gRing[gCount++ % kKept] = std::move(line);
    errno = error;
    return result;
}

std::string OnFd(int fd) {
    return std::to_string(fd) + " " + PathOf(fd);
}

// Filled by position, so the order must be that of the fields of SystemCalls. Neighbours such as
// stat and lstat have the same signature, and swapping them would compile without a word.
const db::platform::SystemCalls kTracing = {
    [](const char* path, int flags, mode_t mode) {
        const int fd = RealCalls().open(path, flags, mode);
        if (fd < 0 && std::string_view(path).ends_with("/owner"))
            ++gOwnerRefusals[strerrorname_np(errno)];
        // Stored before Note, and for successful opens alone: a failed one has no number to file
        // the path under.
        if (fd >= 0 && fd < kPaths) gPathOf[fd] = path;
        return Note("open", std::string(path) + ", flags " + std::to_string(flags), fd);
    },
    [](int fd) { return Note("close", OnFd(fd), RealCalls().close(fd)); },
    [](int fd, void* buffer, size_t size, off_t offset) {
        return Note("pread", OnFd(fd) + " at " + std::to_string(offset),
                    RealCalls().pread(fd, buffer, size, offset));
    },
    [](int fd, const void* buffer, size_t size, off_t offset) {
        return Note("pwrite", OnFd(fd) + " at " + std::to_string(offset),
                    RealCalls().pwrite(fd, buffer, size, offset));
    },
    [](int fd, const void* buffer, size_t size) {
        return Note("write", OnFd(fd), RealCalls().write(fd, buffer, size));
    },
    [](int fd) { return Note("fsync", OnFd(fd), RealCalls().fsync(fd)); },
    [](int fd, off_t length) {
        return Note("ftruncate", OnFd(fd) + " to " + std::to_string(length),
                    RealCalls().ftruncate(fd, length));
    },
    [](int fd, struct stat* status) {
        return Note("fstat", OnFd(fd), RealCalls().fstat(fd, status));
    },
    [](const char* path, struct stat* status) {
        return Note("stat", path, RealCalls().stat(path, status));
    },
    [](const char* path, struct stat* status) {
        return Note("lstat", path, RealCalls().lstat(path, status));
    },
    [](const char* path, char* buffer, size_t size) {
        return Note("readlink", path, RealCalls().readlink(path, buffer, size));
    },
    [](int fd, bool exclusive) {
        return Note(exclusive ? "lock exclusive" : "lock shared", OnFd(fd),
                    RealCalls().lock(fd, exclusive));
    },
    [](int fd, mode_t mode) { return Note("fchmod", OnFd(fd), RealCalls().fchmod(fd, mode)); },
    [](int fd, uid_t owner, gid_t group) {
        return Note("fchown", OnFd(fd), RealCalls().fchown(fd, owner, group));
    },
    [](const char* from, const char* to) {
        return Note("rename", std::string(from) + " -> " + to, RealCalls().rename(from, to));
    },
    [](const char* path) { return Note("unlink", path, RealCalls().unlink(path)); },
    [](const char* path, mode_t mode) {
        const int result = RealCalls().mkdir(path, mode);
        // Counts a refusal for whatever path was asked, unlike the owner file's, which goes by the
        // name's end. A folder that is already there counts too, as EEXIST.
        if (result != 0) ++gFolderRefusals[strerrorname_np(errno)];
        return Note("mkdir", path, result);
    },
    [](const char* path, char* resolved) {
        char* result = RealCalls().realpath(path, resolved);
        // Note wants a number, so a null pointer becomes -1 and gets its errno name; the pointer
        // itself is returned below.
        Note("realpath", path, result ? 0 : -1);
        return result;
    },
    [](const char* path, struct statfs* info) {
        return Note("statfs", path, RealCalls().statfs(path, info));
    },
};

}  // namespace

void TraceCalls() {
    // The wrappers go through RealCalls(), since going through Calls() would lead back into
    // themselves.
    Calls() = kTracing;
}

void PrintCounts(std::FILE* to) {
    for (const auto& [error, times] : gFolderRefusals)
        std::fprintf(to, "the lock folder's making refused with %s %ld times\n", error.c_str(),
                     times);
    for (const auto& [error, times] : gOwnerRefusals)
        std::fprintf(to, "the lock's owner file refused with %s %ld times\n", error.c_str(), times);
}

void PrintLastCalls(std::FILE* to) {
    // After 50 calls this is 2: calls 2 to 49 are printed, from slots 2 to 47 and then 0 and 1. Up
    // to 48 calls it is 0 and nothing has been overwritten.
    const long first = gCount > kKept ? gCount - kKept : 0;
    std::fprintf(to, "the file layer's last %ld calls:\n", gCount - first);
    for (long i = first; i < gCount; ++i) std::fprintf(to, "  %s\n", gRing[i % kKept].c_str());
}

}  // namespace sharetest

#else

#include <windows.h>

#include <map>
#include <string_view>

#include "database/platform/file_win32.h"

namespace sharetest {

namespace {

std::map<DWORD, long> gFolderRefusals;
std::map<DWORD, long> gOwnerRefusals;

HANDLE WINAPI Open(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE model) {
    const HANDLE file = db::platform::RealCalls().createFile(path, access, share, security,
                                                             disposition, flags, model);
    // Read at once, before the map can disturb it, and after a success too: CreateFile may then
    // report that the file already existed, which a caller can ask for.
    const DWORD error = ::GetLastError();
    if (file == INVALID_HANDLE_VALUE && std::wstring_view(path).ends_with(L"\\owner"))
        ++gOwnerRefusals[error];
    ::SetLastError(error);
    return file;
}

BOOL WINAPI MakeFolder(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    const BOOL made = db::platform::RealCalls().createDirectory(path, security);
    // The last error is saved and put back around the counting, as the caller still has to read
    // why the folder was refused.
    if (!made) {
        const DWORD error = ::GetLastError();
        ++gFolderRefusals[error];
        ::SetLastError(error);
    }
    return made;
}

}  // namespace

void TraceCalls() {
    // The table's other entries stay as they are, so calls through them leave no trace.
    db::platform::Calls().createDirectory = MakeFolder;
    db::platform::Calls().createFile = Open;
}

// Nothing is recorded call by call here; the empty body lets callers use the same code on both
// systems.
void PrintLastCalls(std::FILE*) {}

void PrintCounts(std::FILE* to) {
    for (const auto& [error, times] : gFolderRefusals)
        std::fprintf(to, "the lock folder's making refused with error %lu %ld times\n",
                     static_cast<unsigned long>(error), times);
    // An error that never came up has no entry, so a run without refusals prints nothing.
    for (const auto& [error, times] : gOwnerRefusals)
        std::fprintf(to, "the lock's owner file refused with error %lu %ld times\n",
                     static_cast<unsigned long>(error), times);
}

}  // namespace sharetest

#endif
