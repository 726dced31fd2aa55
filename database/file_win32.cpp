// The file layer on Windows. Paths arrive as UTF-8 and are opened through
// the wide calls, so that any file name works, not only those of the ANSI
// code page. Sharing modes do what locks do on POSIX, and the codes thrown
// are the system's own GetLastError values.
#if defined(_WIN32)

#include "database/file_win32.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "database/file_platform.h"
#include "database/io_error.h"

namespace db::platform {

namespace {

const SystemCalls kRealCalls = {
    ::CreateFileW,
    ::CloseHandle,
    ::ReadFile,
    ::WriteFile,
    ::FlushFileBuffers,
    ::GetFileSizeEx,
    ::SetFileInformationByHandle,
    ::GetFileInformationByHandle,
    ::GetFileAttributesW,
    ::SetFileAttributesW,
    ::ReplaceFileW,
    ::MoveFileExW,
    ::DeleteFileW,
};

SystemCalls gCalls = kRealCalls;

// The classic limit, which every program on the system can open.
constexpr std::size_t kMaxPath = MAX_PATH - 1;
constexpr DWORD kWriteChunk = 1 << 20;
constexpr int kMaxAttempts = 100;

// A reader lets other readers in. A writer's handle has write access, which
// keeps out everyone who does not share writing: every reader and writer of
// this program. It shares reading and deleting only so that ReplaceFileW,
// which opens the old file to take over its attributes and then removes
// it, can do so while the writer still holds it.
constexpr DWORD kReaderSharing = FILE_SHARE_READ;
constexpr DWORD kWriterSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The attributes a replaced file keeps; the rest belong to the file system.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE ToHandle(File::Handle handle) {
    return static_cast<HANDLE>(handle);
}

[[noreturn]] void ThrowLastError() {
    throw IoError(static_cast<int>(::GetLastError()));
}

// The folder part of a path, with its separator: "C:\base\" of
// "C:\base\tel.dat", "C:" of "C:tel.dat", "" of "tel.dat".
std::string FolderPrefixOf(const std::string& path) {
    std::size_t end = path.find_last_of("\\/");
    if (end != std::string::npos) return path.substr(0, end + 1);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return "";
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderPrefixOf(path).size());
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!Calls().getFileInformation(a, &first) || !Calls().getFileInformation(b, &second))
        ThrowLastError();
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

File Open(const std::string& path, DWORD access, DWORD sharing) {
    CheckPath(path);
    const std::wstring wide = WidePath(path);
    const HANDLE handle = Calls().createFile(wide.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    File file(handle);
    // The system lets some users write a read-only file (Wine's root, for
    // one); the program never does.
    if (access & GENERIC_WRITE) {
        BY_HANDLE_FILE_INFORMATION information;
        if (!Calls().getFileInformation(handle, &information)) ThrowLastError();
        if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            throw IoError(ERROR_ACCESS_DENIED);
    }
    return file;
}

std::string TemporaryName(const std::string& prefix, const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long tag =
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
        static_cast<unsigned long long>(::GetTickCount64()) ^ (++counter * 2654435761u);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", tag & 0xffffffffull);
    // Stay within the limit of a path; a UTF-8 sequence cut short would not
    // convert, so the name is cut at the start of a character.
    const std::size_t fixed = prefix.size() + 1 + std::char_traits<char>::length(suffix);
    std::size_t room = fixed >= kMaxPath ? 0 : std::min(name.size(), kMaxPath - fixed);
    while (room > 0 && room < name.size() &&
           (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
        --room;
    return prefix + "." + name.substr(0, room) + suffix;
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

void CheckPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) throw IoError(kPathNotFound);
    if (WidePath(path).size() > kMaxPath) throw IoError(kPathNotFound);
}

File::~File() {
    if (handle_ != kNoHandle) (void)Calls().closeHandle(ToHandle(handle_));
}

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle) (void)Calls().closeHandle(ToHandle(handle_));
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

std::size_t File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, kWriteChunk));
    DWORD got = 0;
    if (!Calls().readFile(ToHandle(handle_), buffer, wanted, &got, &at)) {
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
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kWriteChunk));
        DWORD written = 0;
        if (!Calls().writeFile(ToHandle(handle_), bytes.data(), size, &written, &at))
            ThrowLastError();
        if (written == 0) throw IoError(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
        offset += written;
    }
}

std::uint64_t File::Size() {
    LARGE_INTEGER size;
    if (!Calls().getFileSize(ToHandle(handle_), &size)) ThrowLastError();
    return static_cast<std::uint64_t>(size.QuadPart);
}

void File::Truncate(std::uint64_t length) {
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!Calls().setFileInformation(ToHandle(handle_), FileEndOfFileInfo, &end, sizeof end))
        ThrowLastError();
}

void File::Sync() {
    if (!Calls().flushFileBuffers(ToHandle(handle_))) ThrowLastError();
}

void File::Close() {
    const HANDLE handle = ToHandle(handle_);
    handle_ = kNoHandle;
    if (handle != nullptr && !Calls().closeHandle(handle)) ThrowLastError();
}

File OpenForReading(const std::string& path) {
    return Open(path, GENERIC_READ, kReaderSharing);
}

File OpenForAppending(const std::string& path) {
    return Open(path, GENERIC_READ | GENERIC_WRITE, kWriterSharing);
}

Replacement::Replacement(const std::string& path, File* held) : target_(path) {
    CheckPath(path);
    const std::wstring wide = WidePath(path);
    const DWORD attributes = Calls().getFileAttributes(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only a missing file is created; a missing folder and the rest are
        // refused with the system's code.
        if (error != ERROR_FILE_NOT_FOUND) throw IoError(static_cast<int>(error));
        if (held != nullptr) throw IoError(kSharingViolation);
    } else {
        existed_ = true;
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            throw IoError(ERROR_ACCESS_DENIED);
        // mode_ holds the attributes here, as it holds the permission bits
        // on POSIX.
        mode_ = attributes & kKeptAttributes;
        if (mode_ == 0) mode_ = FILE_ATTRIBUTE_NORMAL;
        if (held == nullptr) {
            // Held against other writers and readers until it is replaced;
            // a reader of the old content gives 32 here.
            lock_ = OpenForAppending(target_);
        } else {
            // The caller read the file it holds; replacing another one would
            // overwrite what it has not seen.
            const File named =
                Open(target_, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            if (!SameFile(ToHandle(held->handle()), ToHandle(named.handle())))
                throw IoError(kSharingViolation);
        }
    }
    folder_ = FolderPrefixOf(target_);
    const std::string name = NameOf(target_);
    if (name.empty()) throw IoError(kPathNotFound);

    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryName(folder_, name);
        const std::wstring wideTemporary = WidePath(temporary_);
        const HANDLE handle = Calls().createFile(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            output_ = File(handle);
            created_ = true;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS && attempt < kMaxAttempts) continue;
        // A database the user may write in a folder where the user may not
        // make files is rewritten where it stands, as it always was, rather
        // than locking the user out of their own data.
        if (existed_ && error == ERROR_ACCESS_DENIED) {
            StartInPlace(held != nullptr ? held : &lock_);
            return;
        }
        throw IoError(static_cast<int>(error));
    }
}

Replacement::~Replacement() {
    if (!committed_) Abandon();
}

void Replacement::StartInPlace(File* target) {
    inPlace_ = target;
    // The old bytes, to put back should the new ones fail part-way: in place
    // there is no old file to fall back on.
    previous_.resize(static_cast<std::size_t>(inPlace_->Size()));
    std::size_t have = 0;
    while (have < previous_.size()) {
        const std::size_t n =
            inPlace_->ReadAt(have, previous_.data() + have, previous_.size() - have);
        if (n == 0) break;
        have += n;
    }
    previous_.resize(have);
}

void Replacement::Abandon() noexcept {
    if (inPlace_ != nullptr) {
        if (!truncated_) return;
        // Best effort: the error that brought us here is what gets reported.
        try {
            inPlace_->Truncate(0);
            inPlace_->WriteAt(0, previous_);
            inPlace_->Sync();
        } catch (const IoError&) {
        }
        truncated_ = false;
        return;
    }
    if (output_.is_open()) {
        File output = std::move(output_);
    }
    if (created_) {
        try {
            (void)Calls().deleteFile(WidePath(temporary_).c_str());
        } catch (const IoError&) {
        }
        created_ = false;
    }
}

void Replacement::Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteChunk) Flush();
}

void Replacement::Flush() {
    if (inPlace_ != nullptr) {
        if (!truncated_) {
            inPlace_->Truncate(0);
            truncated_ = true;
        }
        inPlace_->WriteAt(written_, buffer_);
        written_ += buffer_.size();
        buffer_.clear();
        return;
    }
    output_.WriteAt(written_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
}

void Replacement::Commit() {
    Flush();
    if (inPlace_ != nullptr) {
        inPlace_->Sync();
        committed_ = true;
        // The new content is on the disk; a failing close is reported all
        // the same.
        inPlace_->Close();
        return;
    }
    output_.Sync();
    output_.Close();
    const std::wstring from = WidePath(temporary_);
    const std::wstring to = WidePath(target_);
    if (existed_) {
        // ReplaceFileW keeps the old file's attributes, security and creation
        // time. Not every implementation of it takes the attributes over
        // (Wine's does not), so the new file gets them first.
        if (!Calls().setFileAttributes(from.c_str(), mode_)) ThrowLastError();
        if (!Calls().replaceFile(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr))
            ThrowLastError();
    } else if (!Calls().moveFile(from.c_str(), to.c_str(),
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
