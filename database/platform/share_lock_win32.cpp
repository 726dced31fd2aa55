// The Windows side of the lock beside a database on a share (its policy is
// in share_lock.cpp). A Windows file server keeps the sharing modes and
// locks of every client, but not every client reaches it as Windows does:
// Wine over a FUSE mount of a Samba share keeps them on the one machine,
// so a network folder gets the lock folder here too, and a Linux writer on
// the same share sees it. The folder is made with CreateDirectoryW, which
// the server decides; the owner is judged by OpenProcess and its exit code.
#if defined(_WIN32)

#include <cwchar>
#include <string>

#include "database/platform/file_win32.h"
#include "database/platform/io_error.h"
#include "database/platform/share_lock_primitives.h"

namespace db::platform::sharelock {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The full form of `path`, the current folder and drive taken in; empty
// when the system cannot give it.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    return full;
}

// A UNC path (\\server\share\..., \\?\UNC\server\...) is on a server; a
// drive path is where its drive's type says it is.
bool OnNetwork(const std::wstring& full) {
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        if (full.size() >= 4 && (full[2] == L'?' || full[2] == L'.') && IsSeparator(full[3])) {
            const std::wstring rest = full.substr(4);
            if (rest.size() >= 4 && ::_wcsnicmp(rest.c_str(), L"UNC", 3) == 0 &&
                IsSeparator(rest[3]))
                return true;
            return rest.size() >= 2 && rest[1] == L':' &&
                   ::GetDriveTypeW((rest.substr(0, 2) + L"\\").c_str()) == DRIVE_REMOTE;
        }
        return true;
    }
    return full.size() >= 2 && full[1] == L':' &&
           ::GetDriveTypeW((full.substr(0, 2) + L"\\").c_str()) == DRIVE_REMOTE;
}

std::wstring OwnerOf(const std::string& lock) {
    return WidePath(lock) + L"\\owner";
}

// A client lets go of a file on the server a moment after its handle is
// closed, and a removal meanwhile is refused: tried again a while.
template <class Call>
void Retrying(Call call) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (call()) return;
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_DIR_NOT_EMPTY &&
            error != ERROR_BUSY && error != ERROR_ACCESS_DENIED)
            return;
        ::Sleep(5);
    }
}

// Seconds between two moments given as FILETIME (100 ns units).
long long SecondsBetween(const FILETIME& earlier, const FILETIME& later) {
    const auto value = [](const FILETIME& time) {
        return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                      time.dwLowDateTime);
    };
    return (value(later) - value(earlier)) / 10000000;
}

}  // namespace

bool OnNetworkFolder(const std::string& path) {
    try {
        return OnNetwork(FullPath(WidePath(path)));
    } catch (const IoError&) {
        return false;  // not a path: the operation itself says so
    }
}

const char* PathSeparators() {
    return "\\/";
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size)) return "?";
    return Utf8Path(std::wstring(name, size));
}

std::string SystemName() {
    return "windows";
}

std::uint64_t ProcessNumber() {
    return ::GetCurrentProcessId();
}

// A number no process has is refused as a parameter; a process that has
// ended but is still held by someone has an exit code.
bool ProcessGone(std::uint64_t process) {
    if (process > 0xFFFFFFFFull) return false;
    const HANDLE handle =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
    ::CloseHandle(handle);
    return ended;
}

// A folder that plainly takes nothing new from this user, as opposed to a
// failure of the moment.
bool PlainRefusal(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
           error == ERROR_NETWORK_ACCESS_DENIED;
}

// Only a folder that plainly takes nothing new from this user goes
// without; anything else may be another writer's making under way, and is
// waited out as one.
Made MakeFolder(const std::string& lock) {
    std::wstring wide;
    try {
        wide = WidePath(lock);
    } catch (const IoError&) {
        return Made::NotHere;
    }
    if (Calls().createDirectory(wide.c_str(), nullptr)) return Made::Yes;
    const DWORD error = ::GetLastError();
    if (PlainRefusal(error)) return Made::NotHere;
    switch (error) {
        // Through smbnetfs a folder that is there now and then is not
        // found for a moment while another client renames in it: only a
        // folder that is really missing goes without.
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND: {
            const std::wstring folder = win32::FolderPrefixOf(wide);
            return ::GetFileAttributesW(folder.empty() ? L"." : folder.c_str()) ==
                           INVALID_FILE_ATTRIBUTES
                       ? Made::NotHere
                       : Made::Taken;
        }
        default:
            return Made::Taken;
    }
}

// Only a plain refusal goes without a lock: through smbnetfs the owner file
// is not found for a moment, or the client gives its I/O error (21), and a
// writer that went on without the lock then would change the database
// beside another one.
Made WriteOwner(const std::string& lock, const std::string& content) {
    const auto failed = [](DWORD error) {
        return PlainRefusal(error) ? Made::NotHere : Made::Taken;
    };
    const HANDLE file = Calls().createFile(OwnerOf(lock).c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed(::GetLastError());
    DWORD done = 0;
    ::SetLastError(ERROR_SUCCESS);  // a short write sets none: not a refusal
    if (!::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &done, nullptr) ||
        done != content.size()) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return failed(error);
    }
    if (!::CloseHandle(file)) return failed(::GetLastError());
    return Made::Yes;
}

// The folder's last change is when its owner file was made in it.
bool ReadOwner(const std::string& lock, std::string& content, long long& age) {
    content.clear();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(WidePath(lock).c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    age = SecondsBetween(data.ftLastWriteTime, now);
    const HANDLE file = ::CreateFileW(OwnerOf(lock).c_str(), GENERIC_READ, win32::kOpenSharing,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    char buffer[512];
    DWORD n = 0;
    bool read = true;
    while ((read = ::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) && n > 0 &&
           content.size() < 4096)
        content.append(buffer, n);
    ::CloseHandle(file);
    return read;
}

// Wine removes a file once its last handle is closed, and says nothing
// when the server refuses then (smbnetfs, while another client still has
// it open): the owner file is removed until it is seen gone, else the
// folder would stay, this writer's own lock, and shut out every writer.
void RemoveLock(const std::string& lock) {
    const std::wstring owner = OwnerOf(lock);
    for (int attempt = 0; attempt < 400; ++attempt) {
        ::DeleteFileW(owner.c_str());
        if (::GetFileAttributesW(owner.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) break;
        }
        ::Sleep(5);
    }
    const std::wstring folder = WidePath(lock);
    Retrying([&] { return ::RemoveDirectoryW(folder.c_str()); });
}

Moved MoveFolder(const std::string& lock, const std::string& aside) {
    if (Calls().moveFile(WidePath(lock).c_str(), WidePath(aside).c_str(), 0)) return Moved::Yes;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Moved::Gone
                                                                          : Moved::Failed;
}

}  // namespace db::platform::sharelock

#endif  // _WIN32
