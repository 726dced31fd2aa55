// The file layer on Windows: the open file, the opening functions and the
// primitives the neutral parts build on (the replacement's own are in
// replacement_win32.cpp). Paths arrive as UTF-8 and are opened through the
// wide calls, so that any file name works, not only those of the ANSI code
// page. Sharing modes do what locks do on POSIX, and the codes thrown are
// the system's own GetLastError values.
#if defined(_WIN32)

#include "database/platform/file_win32.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/platform/file_primitives.h"
#include "database/platform/in_place_rewrite.h"
#include "database/platform/io_error.h"
#include "database/platform/rollback_journal.h"
#include "database/platform/sharing_retry.h"

namespace db::platform {

using namespace win32;

namespace {

// Filled by position, so the order must follow the members of SystemCalls. CloseHandle and
// FlushFileBuffers have the same signature: swapped, they would still compile.
const SystemCalls kRealCalls = {
    ::CreateFileW,
    ::CloseHandle,
    ::ReadFile,
    ::WriteFile,
    ::FlushFileBuffers,
    ::GetFileSizeEx,
    ::GetFileTime,
    ::SetFileInformationByHandle,
    ::GetFileInformationByHandle,
    ::GetFinalPathNameByHandleW,
    ::GetFileAttributesW,
    ::SetFileAttributesW,
    ::ReplaceFileW,
    ::MoveFileExW,
    ::DeleteFileW,
    ::CreateDirectoryW,
};

// A copy, so that kRealCalls stays as it is when an entry here is changed. No lock guards it:
// change it only while no other thread is in the file layer.
SystemCalls gCalls = kRealCalls;

// The most that one ReadFile or WriteFile is asked for, 1 MiB. Sizes are cut to it before they are
// cast, so a large size_t never loses its upper bits in a DWORD.
constexpr DWORD kChunk = 1 << 20;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

namespace win32 {

// Call it directly after the failing call: another system call in between may replace the thread's
// last error.
[[noreturn]] void ThrowLastError() {
    throw IoError(static_cast<int>(::GetLastError()));
}

// A bare drive gets no separator added, since "C:tel.dat" lies in the current folder of C:, not in
// its root.
std::wstring FolderPrefixOf(const std::wstring& path) {
    const std::size_t end = path.find_last_of(L"\\/");
    if (end != std::wstring::npos) return path.substr(0, end + 1);
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return L"";
}

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!Calls().getFileInformation(handle, &information)) ThrowLastError();
    return information;
}

// Both files are open while they are compared. That matters, because a file system may give the
// number of a deleted file to a new one.
bool SameFile(HANDLE a, HANDLE b) {
    const BY_HANDLE_FILE_INFORMATION first = InformationOf(a);
    const BY_HANDLE_FILE_INFORMATION second = InformationOf(b);
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// Does not throw: a failure comes back as INVALID_HANDLE_VALUE, and the caller reads GetLastError
// itself, as some codes have a meaning of their own there.
HANDLE CreateWide(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                  DWORD flags) {
    return Calls().createFile(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

}  // namespace win32

namespace {

// Opens an existing database, then settles the journal a crash may have
// left of it: a reader that finds one to put back does so with write access
// and the writers' sharing, which gives 32 while another copy holds it.
File OpenShared(const std::string& path, bool exclusive) {
    CheckPath(path);
    const std::wstring wide = WidePath(path);
    const DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD sharing = exclusive ? kWriterSharing : kReaderSharing;
    // Each round ends in a file, an error or a repair, and after a repair the file is opened anew.
    // The bound keeps repairs that never settle from going on forever.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const HANDLE handle = CreateWide(wide, access, sharing, OPEN_EXISTING);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // The code was saved first, because the calls made in putting the file back may change
            // it. Only a missing file leads there; a missing folder (3) is reported at once.
            if (error == ERROR_FILE_NOT_FOUND && PutBackWholeNewFile(wide)) continue;
            throw IoError(static_cast<int>(error));
        }
        // From here on the File owns the handle, so the throws below close it.
        File file(reinterpret_cast<File::Handle>(handle));
        // The system lets some users write a read-only file (Wine's root,
        // for one); the program never does.
        if (exclusive && (InformationOf(handle).dwFileAttributes & FILE_ATTRIBUTE_READONLY))
            throw IoError(ERROR_ACCESS_DENIED);
        if (SettleJournal(file, path, exclusive)) return file;
        // Closed before the writer's opening: this handle shares reading alone and would make our
        // own request for write access fail with 32.
        file = File();
        // Opened for the repair only. The File returned is a temporary, closed at the end of this
        // statement, so that the next round can open as a reader again.
        OpenShared(path, true);
    }
    throw IoError(kSharingViolation);
}

}  // namespace

SystemCalls& Calls() {
    return gCalls;
}
const SystemCalls& RealCalls() {
    return kRealCalls;
}

std::wstring WidePath(const std::string& path) {
    if (path.empty()) return {};
    // Called twice, first to measure and then to convert: "é.dat" is 6 bytes but 5 wide
    // characters. The flag makes malformed UTF-8 fail here instead of turning into replacement
    // characters, which would name another file.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                           static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) throw IoError(kPathNotFound);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                          wide.data(), size);
    return wide;
}

std::string Utf8Path(const std::wstring& path) {
    if (path.empty()) return {};
    // Malformed UTF-16 does not fail here: a lone surrogate, which Windows allows in file names,
    // comes out as U+FFFD.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw IoError(kPathNotFound);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

void CheckPath(const std::string& path) {
    // The system calls take the path up to its first NUL, so one inside would open a shorter,
    // different name.
    if (path.empty() || path.find('\0') != std::string::npos) throw IoError(kPathNotFound);
    // Counted in UTF-16 units, as the system counts: 200 times "é" is 400 bytes, yet within the
    // 259 allowed.
    if (WidePath(path).size() > kMaxPath) throw IoError(kPathNotFound);
}

File::~File() {
    // A failure is dropped, since a destructor must not throw; Close reports it.
    if (handle_ != kNoHandle) (void)Calls().closeHandle(NativeHandle(*this));
}

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle) (void)Calls().closeHandle(NativeHandle(*this));
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

// Makes one call and may return less than was asked, at most 1 MiB, so a caller who needs more
// must go on from the new offset. 0 means the end of the file, or that nothing was asked.
std::size_t File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    OVERLAPPED at = {};
    // The offset travels with the call in two halves: 0x123456789 gives 0x23456789 here and 1 in
    // OffsetHigh.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, kChunk));
    DWORD got = 0;
    if (!Calls().readFile(NativeHandle(*this), buffer, wanted, &got, &at)) {
        // With an offset given this way, a read at or behind the end fails with this code instead
        // of succeeding with 0 bytes.
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        ThrowLastError();
    }
    return got;
}

// Writes everything or throws: 2.5 MiB take at least three calls. After an error the earlier
// chunks stay in the file; undoing them is up to the caller.
void File::WriteAt(std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        DWORD written = 0;
        if (!Calls().writeFile(NativeHandle(*this), bytes.data(), size, &written, &at))
            ThrowLastError();
        // A success that wrote nothing would otherwise repeat this loop forever.
        if (written == 0) throw IoError(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
        offset += written;
    }
}

std::uint64_t File::Size() {
    LARGE_INTEGER size;
    if (!Calls().getFileSize(NativeHandle(*this), &size)) ThrowLastError();
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::int64_t File::ModifiedTime() {
    FILETIME written;
    if (!Calls().getFileTime(NativeHandle(*this), nullptr, nullptr, &written)) ThrowLastError();
    // 100 ns steps since 1601-01-01; 1970 began 11644473600 s later.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    // Gives nanoseconds since 1970: 116444736010000000 ticks are one second after its start and
    // give 1000000000. Earlier times come out negative.
    return (ticks - 116444736000000000LL) * 100;
}

// Sets the end through the handle, without moving a file position. A length behind the present end
// makes the file longer.
void File::Truncate(std::uint64_t length) {
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!Calls().setFileInformation(NativeHandle(*this), FileEndOfFileInfo, &end, sizeof end))
        ThrowLastError();
}

void File::Sync() {
    // The system flushes only through a handle with write access, so this fails on a file from
    // OpenForReading.
    if (!Calls().flushFileBuffers(NativeHandle(*this))) ThrowLastError();
}

void File::Close() {
    const HANDLE handle = NativeHandle(*this);
    const bool open = handle_ != kNoHandle;
    // Cleared before the closing, so that the destructor does not close the handle again when this
    // throws. A second Close does nothing.
    handle_ = kNoHandle;
    if (open && !Calls().closeHandle(handle)) ThrowLastError();
}

File OpenForReading(const std::string& path) {
    return OpenRidingOutSharing([&] { return OpenShared(path, false); });
}

// The file is opened for reading too, and no position is set at its end: WriteAt is told each
// offset.
File OpenForAppending(const std::string& path) {
    return OpenRidingOutSharing([&] { return OpenShared(path, true); });
}

FileIdentity IdentityOf(const File& file, const std::string&) {
    const BY_HANDLE_FILE_INFORMATION information = InformationOf(NativeHandle(file));
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // Success gives the length without the terminator, a short buffer the size needed with it.
        // A 300-character path first gives 301 against 260, then 300 against 302, and is cut to
        // 300. It loops because a rename in between may make the path longer.
        const DWORD size = Calls().getFinalPathName(
            NativeHandle(file), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (size == 0) ThrowLastError();
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(size + 1);
    }
    return {
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
        Utf8Path(path)};
}

std::string StateFolder(bool create) {
    // %LOCALAPPDATA%: the user's own, not carried to other machines.
    wchar_t base[MAX_PATH + 1];
    const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH + 1);
    // 0 means unset or empty; a value too long for the buffer gives the size it needs, which is
    // above MAX_PATH.
    if (size == 0 || size > MAX_PATH) return {};
    std::wstring folder(base, size);
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    // Takes "C:\..." or "\\..." only, as a relative folder would move with the current one. A bare
    // "C:\" has lost its separator above and is refused as well.
    const bool absolute = (folder.size() >= 3 && folder[1] == L':' && IsSeparator(folder[2])) ||
                          (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]));
    if (!absolute) return {};
    folder += L"\\phonebook";
    // Keeps room for a file name behind the folder: at 227 characters it passes, at 228 it does
    // not.
    if (folder.size() + 32 > kMaxPath) return {};
    if (create) {
        // Every missing folder on the way, from the top down.
        for (std::size_t end = folder.find_first_of(L"\\/", 3);;
             end = folder.find_first_of(L"\\/", end + 1)) {
            // The search starts behind "C:\", so "C:\a\b" is made as "C:\a" and then "C:\a\b"; the
            // last round finds no separator and takes the whole path.
            const std::wstring part = folder.substr(0, end);
            if (!Calls().createDirectory(part.c_str(), nullptr) &&
                ::GetLastError() != ERROR_ALREADY_EXISTS)
                ThrowLastError();
            if (end == std::wstring::npos) break;
        }
        // The code for an existing name also comes when a plain file has it, so the last one is
        // checked to be a folder.
        const DWORD attributes = Calls().getFileAttributes(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError();
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw IoError(kPathNotFound);
    }
    return Utf8Path(folder) + "\\";
}

// Content already at the name is lost. No security attributes are passed, so a new file takes its
// permissions from its folder.
File CreatePrivateFile(const std::string& path) {
    const HANDLE handle =
        CreateWide(WidePath(path), GENERIC_READ | GENERIC_WRITE, kOpenSharing, CREATE_ALWAYS,
                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    return File(reinterpret_cast<File::Handle>(handle));
}

File OpenExistingFile(const std::string& path) {
    const HANDLE handle =
        CreateWide(WidePath(path), GENERIC_READ | GENERIC_WRITE, kOpenSharing, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Nothing there is an ordinary answer, given as a closed File; other failures throw, so
        // that they are not taken for a missing file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return File();
        throw IoError(static_cast<int>(error));
    }
    File file(reinterpret_cast<File::Handle>(handle));
    // The link itself was opened, not its target, so its own attributes show here. Leaving closes
    // the handle through `file`.
    if (InformationOf(handle).dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return File();
    return file;
}

void RemoveFile(const std::string& path) {
    // A file already gone counts as removed, so this may be repeated.
    if (Calls().deleteFile(WidePath(path).c_str())) return;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        throw IoError(static_cast<int>(error));
}

void SyncFolderOf(const std::string&) noexcept {
    // The file systems of Windows keep their names in a journal of their
    // own; a folder has nothing to flush.
}

std::filesystem::path FileSystemPath(const std::string& path) {
    try {
        // Built from the wide form because the library reads a narrow string in the ANSI code
        // page. A path that is not valid UTF-8 gives an empty one instead of an error.
        return std::filesystem::path(WidePath(path));
    } catch (const IoError&) {
        return {};
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    // No access asked, so that no holder's sharing keeps the question out;
    // a folder opens only with backup semantics.
    const auto open = [](const std::string& path) {
        try {
            // Asks the system directly, not through Calls(), so changes to the table do not reach
            // this comparison.
            return ::CreateFileW(WidePath(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        } catch (const IoError&) {
            return INVALID_HANDLE_VALUE;
        }
    };
    const auto identity = [](HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
        return handle != INVALID_HANDLE_VALUE &&
               ::GetFileInformationByHandle(handle, &information) != 0;
    };
    const HANDLE first = open(a);
    const HANDLE second = open(b);
    BY_HANDLE_FILE_INFORMATION one;
    BY_HANDLE_FILE_INFORMATION other;
    // The order matters: each structure is read only after its query has filled it. A path that
    // cannot be opened makes the answer false, even when both are spelled alike.
    const bool same = identity(first, one) && identity(second, other) &&
                      one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
                      one.nFileIndexHigh == other.nFileIndexHigh &&
                      one.nFileIndexLow == other.nFileIndexLow;
    if (first != INVALID_HANDLE_VALUE) ::CloseHandle(first);
    if (second != INVALID_HANDLE_VALUE) ::CloseHandle(second);
    return same;
}

void IgnoreFileSizeSignal() {
    // Windows has no file size signal.
}

}  // namespace db::platform

#endif  // _WIN32
