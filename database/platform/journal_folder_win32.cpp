// The machine-wide journal folder on Windows: under %ProgramData%, where
// every user may add files and folders of his own and read the others'.
#if defined(_WIN32)

#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "database/platform/file_win32.h"
#include "database/platform/io_error.h"
#include "database/platform/journal_folder.h"

namespace db::platform {

namespace {

// Others may read a journal while its owner writes it, and remove it once
// they are allowed to.
constexpr DWORD kJournalSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool Absolute(const std::wstring& path) {
    return (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) ||
           (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH + 1];
    const DWORD size = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    if (size == 0 || size > MAX_PATH) return {};
    return std::wstring(value, size);
}

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The SID of the user this process runs as, in `buffer`.
PSID CurrentUser(std::vector<char>& buffer) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    const bool found =
        size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    return found ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

}  // namespace

std::string JournalFolder() {
    std::wstring folder = Variable(L"PHONEBOOK_JOURNAL_FOLDER");
    if (!Absolute(folder)) {
        folder = Variable(L"ProgramData");
        if (!Absolute(folder)) return {};
        while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
        folder += L"\\phonebook";
    }
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    // Room for a journal's name after it.
    if (folder.size() + 64 > MAX_PATH - 1) return {};
    return Utf8Path(folder) + "\\";
}

bool UsableJournalFolder(const std::string& folder, bool create) {
    if (folder.empty()) return false;
    const std::wstring path = WidePath(folder.substr(0, folder.size() - 1));
    // Made with the rights it inherits: under %ProgramData% every user adds
    // his own and reads the others', and only the owner changes a file.
    if (create && !Calls().createDirectory(path.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED &&
            error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND &&
            error != ERROR_WRITE_PROTECT)
            throw IoError(static_cast<int>(error));
    }
    const DWORD attributes = Calls().getFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_ACCESS_DENIED)
            return false;
        throw IoError(static_cast<int>(error));
    }
    // A link there may point anywhere, and may be anybody's.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::string JournalOwnerTag() {
    wchar_t name[257];
    DWORD size = 257;
    if (!::GetUserNameW(name, &size) || size <= 1) return "user";
    std::string tag = Utf8Path(std::wstring(name, size - 1));
    // A name is a file name here: none of its few forbidden characters.
    std::replace_if(
        tag.begin(), tag.end(),
        [](char c) { return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos; },
        '_');
    return tag;
}

File CreateJournalFile(const std::string& path, const File&) {
    // A journal of ours left from before is settled already and is made
    // anew. What we may not write (a folder, another user's file) refuses
    // the opening; another user's file he lets us write stays his, and
    // counts only as far as he may write the database himself.
    const HANDLE handle = Calls().createFile(
        WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kJournalSharing, nullptr,
        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw IoError(static_cast<int>(::GetLastError()));
    return File(reinterpret_cast<File::Handle>(handle));
}

File OpenJournalFile(const std::string& path) {
    const HANDLE handle = Calls().createFile(
        WidePath(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Gone meanwhile, a folder, or closed to us: nothing of ours. Any
        // other failure is reported: a journal skipped by mistake would let
        // a torn file be read.
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_ACCESS_DENIED)
            return File();
        throw IoError(static_cast<int>(error));
    }
    File journal(reinterpret_cast<File::Handle>(handle));
    BY_HANDLE_FILE_INFORMATION information;
    if (!Calls().getFileInformation(handle, &information))
        throw IoError(static_cast<int>(::GetLastError()));
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return File();
    return journal;
}

std::vector<std::string> FolderNamesLike(const std::string& folder, const std::string& start,
                                         const std::string& end) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((WidePath(folder) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = Utf8Path(found.cFileName);
        if (name.size() >= start.size() + end.size() && name.starts_with(start) &&
            name.ends_with(end))
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool OwnerMayWrite(const File& journal, const File& database) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR ownerDescriptor = nullptr;
    // A volume that keeps no owners (FAT) lets everybody write everything:
    // nobody's journal is then worth less than the file itself.
    if (::GetSecurityInfo(NativeHandle(journal), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                          nullptr, nullptr, nullptr, &ownerDescriptor) != ERROR_SUCCESS)
        return true;
    const std::unique_ptr<void, LocalFreer> ownerHeld(ownerDescriptor);
    if (owner == nullptr) return true;
    std::vector<char> buffer;
    const PSID self = CurrentUser(buffer);
    // Ours: we hold the database open for writing.
    if (self != nullptr && ::EqualSid(owner, self)) return true;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR accessDescriptor = nullptr;
    if (::GetSecurityInfo(NativeHandle(database), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, &access, nullptr, &accessDescriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> accessHeld(accessDescriptor);
    if (access == nullptr) return true;  // no list: open to everybody
    TRUSTEEW trustee = {};
    trustee.TrusteeForm = TRUSTEE_IS_SID;
    trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    trustee.ptstrName = static_cast<LPWSTR>(owner);
    ACCESS_MASK rights = 0;
    if (::GetEffectiveRightsFromAclW(access, &trustee, &rights) != ERROR_SUCCESS) return false;
    return (rights & FILE_WRITE_DATA) != 0;
}

bool FileGone(const std::string& path, std::uint64_t device, std::uint64_t number) {
    // Attributes only: opens whatever the file's sharing is.
    const HANDLE handle =
        Calls().createFile(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = Calls().getFileInformation(handle, &information);
    Calls().closeHandle(handle);
    if (!known) return false;
    const std::uint64_t index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return information.dwVolumeSerialNumber != device || index != number;
}

}  // namespace db::platform

#endif  // _WIN32
