// The file layer on Windows. Paths arrive as UTF-8 and are opened through
// the wide calls, so that any file name works, not only those of the ANSI
// code page. Sharing modes do what locks do on POSIX, and the codes thrown
// are the system's own GetLastError values.
#if defined(_WIN32)

#include "database/file_win32.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/file_primitives.h"
#include "database/in_place_rewrite.h"
#include "database/io_error.h"
#include "database/rollback_journal.h"
#include "database/sharing_retry.h"

namespace db::platform {

namespace {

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

SystemCalls gCalls = kRealCalls;

// The classic limit, which every program on the system can open.
constexpr std::size_t kMaxPath = MAX_PATH - 1;
constexpr DWORD kChunk = 1 << 20;
constexpr int kMaxAttempts = 100;
constexpr std::size_t kTagDigits = 8;
// A new file ends in ".tmp" while it is written and in ".new" once it is
// whole on the disk, before it takes the old file's place.
constexpr std::wstring_view kTemporaryEnd = L".tmp";
constexpr std::wstring_view kCompleteEnd = L".new";

// A reader lets other readers in. A writer's handle has write access, which
// keeps out everyone who does not share writing: every reader and writer of
// this program. It shares reading and deleting only so that ReplaceFileW,
// which opens the old file to take over its attributes and then removes
// it, can do so while the writer still holds it.
constexpr DWORD kReaderSharing = FILE_SHARE_READ;
constexpr DWORD kWriterSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
// The journal's files are the program's own; nothing is kept out of them.
constexpr DWORD kOpenSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes a replaced file keeps; the rest belong to the file system.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

[[noreturn]] void ThrowLastError() {
    throw IoError(static_cast<int>(::GetLastError()));
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The folder part of a path, with its separator: "C:\base\" of
// "C:\base\tel.dat", "C:" of "C:tel.dat", "" of "tel.dat".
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

bool SameFile(HANDLE a, HANDLE b) {
    const BY_HANDLE_FILE_INFORMATION first = InformationOf(a);
    const BY_HANDLE_FILE_INFORMATION second = InformationOf(b);
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

HANDLE CreateWide(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return Calls().createFile(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

bool PutBackWholeNewFile(const std::wstring& path);

// Opens an existing database, then settles the journal a crash may have
// left of it: a reader that finds one to put back does so with write access
// and the writers' sharing, which gives 32 while another copy holds it.
File OpenShared(const std::string& path, bool exclusive) {
    CheckPath(path);
    const std::wstring wide = WidePath(path);
    const DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD sharing = exclusive ? kWriterSharing : kReaderSharing;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const HANDLE handle = CreateWide(wide, access, sharing, OPEN_EXISTING);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND && PutBackWholeNewFile(wide)) continue;
            throw IoError(static_cast<int>(error));
        }
        File file(reinterpret_cast<File::Handle>(handle));
        // The system lets some users write a read-only file (Wine's root,
        // for one); the program never does.
        if (exclusive && (InformationOf(handle).dwFileAttributes & FILE_ATTRIBUTE_READONLY))
            throw IoError(ERROR_ACCESS_DENIED);
        if (SettleJournal(file, path, exclusive)) return file;
        file = File();
        OpenShared(path, true);
    }
    throw IoError(kSharingViolation);
}

std::wstring TemporaryStart(const std::wstring& folder, const std::wstring& name) {
    const std::size_t fixed = folder.size() + 2 + kTagDigits + kTemporaryEnd.size();
    const std::size_t room = fixed >= kMaxPath ? 0 : std::min<std::size_t>(200, kMaxPath - fixed);
    return L"." + name.substr(0, room) + L".";
}

std::wstring TemporaryName(const std::wstring& folder, const std::wstring& name) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long tag =
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
        static_cast<unsigned long long>(::GetTickCount64()) ^ (++counter * 2654435761u);
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L"%08llx.tmp", tag & 0xffffffffull);
    return folder + TemporaryStart(folder, name) + suffix;
}

bool IsNewFileOf(const std::wstring& entry, const std::wstring& start, std::wstring_view end) {
    if (entry.size() != start.size() + kTagDigits + end.size()) return false;
    if (entry.compare(0, start.size(), start) != 0) return false;
    if (entry.compare(start.size() + kTagDigits, end.size(), end) != 0) return false;
    return std::all_of(
        entry.begin() + static_cast<std::ptrdiff_t>(start.size()),
        entry.begin() + static_cast<std::ptrdiff_t>(start.size() + kTagDigits),
        [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

// A writer killed between making its new file and putting it in place
// leaves the file behind. A live writer holds its new file open without
// sharing, so that it cannot be removed; one that can be removed is such a
// leftover. Best effort: what cannot be looked at or removed stays.
// The new files of the database `name` in `folder` that end in `end`.
std::vector<WIN32_FIND_DATAW> NewFilesOf(const std::wstring& folder, const std::wstring& name,
                                         std::wstring_view end) {
    const std::wstring start = TemporaryStart(folder, name);
    std::vector<WIN32_FIND_DATAW> files;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + start + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsNewFileOf(found.cFileName, start, end))
            files.push_back(found);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return files;
}

// A writer killed between making its new file and putting it in place
// leaves the file behind. A live writer holds its new file open without
// sharing, so that it cannot be removed; one that can be removed is such a
// leftover. A whole one left beside the database was never put in place:
// the database holds the content before it. Best effort: what cannot be
// looked at or removed stays.
void RemoveLeftTemporaries(const std::wstring& folder, const std::wstring& name) {
    for (const std::wstring_view end : {kTemporaryEnd, kCompleteEnd}) {
        for (const WIN32_FIND_DATAW& file : NewFilesOf(folder, name, end))
            (void)Calls().deleteFile((folder + file.cFileName).c_str());
    }
}

// ReplaceFileW is not one step everywhere: Wine's moves the old file away
// before it renames the new one. A writer killed in between leaves no
// database, only its whole new file. The next opening puts the newest such
// file in its place; true when it did.
bool PutBackWholeNewFile(const std::wstring& path) {
    const std::wstring folder = FolderPrefixOf(path);
    const std::wstring name = path.substr(folder.size());
    if (name.empty()) return false;
    const std::vector<WIN32_FIND_DATAW> whole = NewFilesOf(folder, name, kCompleteEnd);
    if (whole.empty()) return false;
    const auto newest = std::max_element(
        whole.begin(), whole.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
            return ::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) < 0;
        });
    // Not over a database that has come back meanwhile.
    return Calls().moveFile((folder + newest->cFileName).c_str(), path.c_str(),
                            MOVEFILE_WRITE_THROUGH) != 0;
}

// The refusals of ReplaceFileW after which both files still have their own
// names and the old one may still be written where it stands: no right to
// remove it (5), or another program holding it open without letting it be
// removed (32, 1175).
bool ReplaceRefused(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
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
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw IoError(kPathNotFound);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

void CheckPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) throw IoError(kPathNotFound);
    if (WidePath(path).size() > kMaxPath) throw IoError(kPathNotFound);
}

File::~File() {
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

std::size_t File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, kChunk));
    DWORD got = 0;
    if (!Calls().readFile(NativeHandle(*this), buffer, wanted, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        ThrowLastError();
    }
    return got;
}

void File::WriteAt(std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        DWORD written = 0;
        if (!Calls().writeFile(NativeHandle(*this), bytes.data(), size, &written, &at))
            ThrowLastError();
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
    return (ticks - 116444736000000000LL) * 100;
}

void File::Truncate(std::uint64_t length) {
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!Calls().setFileInformation(NativeHandle(*this), FileEndOfFileInfo, &end, sizeof end))
        ThrowLastError();
}

void File::Sync() {
    if (!Calls().flushFileBuffers(NativeHandle(*this))) ThrowLastError();
}

void File::Close() {
    const HANDLE handle = NativeHandle(*this);
    const bool open = handle_ != kNoHandle;
    handle_ = kNoHandle;
    if (open && !Calls().closeHandle(handle)) ThrowLastError();
}

File OpenForReading(const std::string& path) {
    return OpenRidingOutSharing([&] { return OpenShared(path, false); });
}

File OpenForAppending(const std::string& path) {
    return OpenRidingOutSharing([&] { return OpenShared(path, true); });
}

FileIdentity IdentityOf(const File& file, const std::string&) {
    const BY_HANDLE_FILE_INFORMATION information = InformationOf(NativeHandle(file));
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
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
    if (size == 0 || size > MAX_PATH) return {};
    std::wstring folder(base, size);
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    const bool absolute = (folder.size() >= 3 && folder[1] == L':' && IsSeparator(folder[2])) ||
                          (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]));
    if (!absolute) return {};
    folder += L"\\phonebook";
    if (folder.size() + 32 > kMaxPath) return {};
    if (create) {
        // Every missing folder on the way, from the top down.
        for (std::size_t end = folder.find_first_of(L"\\/", 3);;
             end = folder.find_first_of(L"\\/", end + 1)) {
            const std::wstring part = folder.substr(0, end);
            if (!Calls().createDirectory(part.c_str(), nullptr) &&
                ::GetLastError() != ERROR_ALREADY_EXISTS)
                ThrowLastError();
            if (end == std::wstring::npos) break;
        }
        const DWORD attributes = Calls().getFileAttributes(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError();
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw IoError(kPathNotFound);
    }
    return Utf8Path(folder) + "\\";
}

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
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return File();
        throw IoError(static_cast<int>(error));
    }
    File file(reinterpret_cast<File::Handle>(handle));
    if (InformationOf(handle).dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return File();
    return file;
}

void RemoveFile(const std::string& path) {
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
        return std::filesystem::path(WidePath(path));
    } catch (const IoError&) {
        return {};
    }
}

void IgnoreFileSizeSignal() {
    // Windows has no file size signal.
}

// The new file beside the target, or the target itself when it is
// rewritten in place.
struct Replacement::State {
    void Open(const std::string& path, File* held);
    void MakeTemporary();
    void Flush();
    void Put(std::string_view bytes);
    void Abandon() noexcept;
    void Commit();
    void CommitInPlace();
    void RewriteInPlaceFromTemporary();

    std::string target_;
    std::wstring wideTarget_;
    std::wstring folder_;
    std::wstring name_;
    std::wstring temporary_;
    File lock_;
    File* locked_ = nullptr;  // the target, held: `held` or lock_
    File output_;
    bool created_ = false;
    bool committed_ = false;
    bool existed_ = false;
    DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
    std::uint64_t written_ = 0;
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
    if (bytes.size() >= kChunk) {
        state_->Flush();
        state_->Put(bytes);
        return;
    }
    state_->buffer_.append(bytes);
    if (state_->buffer_.size() >= kChunk) state_->Flush();
}

void Replacement::Commit() {
    state_->Commit();
}

void Replacement::State::Open(const std::string& path, File* held) {
    CheckPath(path);
    target_ = path;
    wideTarget_ = WidePath(path);
    DWORD attributes = Calls().getFileAttributes(wideTarget_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND &&
        PutBackWholeNewFile(wideTarget_))
        attributes = Calls().getFileAttributes(wideTarget_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only a missing file is made; a missing folder and the rest are
        // refused with the system's code.
        if (error != ERROR_FILE_NOT_FOUND) throw IoError(static_cast<int>(error));
        if (held != nullptr) throw IoError(kSharingViolation);
    } else {
        existed_ = true;
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            throw IoError(ERROR_ACCESS_DENIED);
        attributes_ = attributes & kKeptAttributes;
        if (attributes_ == 0) attributes_ = FILE_ATTRIBUTE_NORMAL;
        if (held == nullptr) {
            // Held against other writers and readers until it is replaced;
            // a reader of the old content gives 32 here.
            lock_ = OpenForAppending(target_);
            locked_ = &lock_;
        } else {
            // The caller read the file it holds; replacing another one would
            // overwrite what it has not seen.
            const HANDLE named = CreateWide(wideTarget_, 0, kOpenSharing, OPEN_EXISTING);
            if (named == INVALID_HANDLE_VALUE) ThrowLastError();
            const File namedFile(reinterpret_cast<File::Handle>(named));
            if (!SameFile(NativeHandle(*held), named)) throw IoError(kSharingViolation);
            locked_ = held;
        }
    }
    folder_ = FolderPrefixOf(wideTarget_);
    name_ = wideTarget_.substr(folder_.size());
    if (name_.empty()) throw IoError(kPathNotFound);
    // Holding the file, this writer is the only one of it: every new file
    // of it that can be removed was left by a writer that died.
    if (existed_) RemoveLeftTemporaries(folder_, name_);
    MakeTemporary();
}

void Replacement::State::MakeTemporary() {
    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryName(folder_, name_);
        // Not shared: while this writer lives nobody removes it.
        const HANDLE handle = CreateWide(temporary_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
        if (handle != INVALID_HANDLE_VALUE) {
            output_ = File(reinterpret_cast<File::Handle>(handle));
            created_ = true;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS && attempt < kMaxAttempts) continue;
        // A database the user may write in a folder where the user may not
        // make files is rewritten where it stands, crash-safe through the
        // journal, rather than locking the user out of their own data.
        if (existed_ && error == ERROR_ACCESS_DENIED) {
            inPlace_ = std::make_unique<InPlaceRewrite>(*locked_, target_);
            return;
        }
        throw IoError(static_cast<int>(error));
    }
}

void Replacement::State::Abandon() noexcept {
    // In place, destroying the rewrite puts the old content back.
    inPlace_.reset();
    if (output_.IsOpen()) {
        File output = std::move(output_);
    }
    if (created_) {
        (void)Calls().deleteFile(temporary_.c_str());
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
    } else {
        output_.WriteAt(written_, bytes);
        written_ += bytes.size();
    }
}

void Replacement::State::CommitInPlace() {
    inPlace_->Commit();
    committed_ = true;
    inPlace_.reset();
    // Still held until here. The new content is on the disk; a failing
    // close is reported all the same.
    locked_->Close();
}

// The new content, written to the new file already, goes into the target
// where it stands. The new file's name goes first: should the program die
// now, the system removes the file when its last handle closes.
void Replacement::State::RewriteInPlaceFromTemporary() {
    const HANDLE handle = CreateWide(temporary_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    File source(reinterpret_cast<File::Handle>(handle));
    if (!Calls().deleteFile(temporary_.c_str())) ThrowLastError();
    created_ = false;
    inPlace_ = std::make_unique<InPlaceRewrite>(*locked_, target_);
    std::string chunk(kChunk, '\0');
    for (std::uint64_t offset = 0;;) {
        const std::size_t n = source.ReadAt(offset, chunk.data(), chunk.size());
        if (n == 0) break;
        inPlace_->Write({chunk.data(), n});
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
    if (existed_) {
        // ReplaceFileW keeps the old file's attributes, security and
        // creation time. Not every implementation of it takes the
        // attributes over (Wine's does not), so the new file gets them first.
        if (!Calls().setFileAttributes(temporary_.c_str(), attributes_)) ThrowLastError();
        // Whole on the disk from here: should the database be gone after a
        // crash in ReplaceFileW, its next opening puts this file there.
        std::wstring whole = temporary_;
        whole.replace(whole.size() - kTemporaryEnd.size(), kTemporaryEnd.size(), kCompleteEnd);
        if (!Calls().moveFile(temporary_.c_str(), whole.c_str(), MOVEFILE_WRITE_THROUGH))
            ThrowLastError();
        temporary_ = whole;
        if (!Calls().replaceFile(wideTarget_.c_str(), temporary_.c_str(), nullptr, 0, nullptr,
                                 nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                // The old file is gone already and the new one still has
                // its own name: it must not be removed now, it is the
                // database.
                created_ = false;
                if (!Calls().moveFile(temporary_.c_str(), wideTarget_.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                    throw IoError(static_cast<int>(error));
            } else if (ReplaceRefused(error)) {
                // Both files kept their names, and the old one may still be
                // written where it stands.
                RewriteInPlaceFromTemporary();
                return;
            } else {
                throw IoError(static_cast<int>(error));
            }
        }
    } else if (!Calls().moveFile(temporary_.c_str(), wideTarget_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ThrowLastError();
    }
    created_ = false;
    committed_ = true;
    // The old file is gone from its name; nothing was written to it, so how
    // its close goes changes nothing.
    File old = std::move(lock_);
}

}  // namespace db::platform

#endif  // _WIN32
