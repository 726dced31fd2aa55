// The ground of the file layer tests: a scratch folder, byte-exact file
// access, the error code an action throws, a list written inline, and a
// database file bound to a path.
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
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/contact_list.h"
#include "database/platform/io_error.h"
#include "database/store/database_file.h"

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
// The names in a folder, sorted, "." and ".." left out; none when it cannot
// be read.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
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
        return FolderEntries(sub.empty() ? root_ : path(sub));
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

// The handles the process has open: none may stay open after an operation.
inline std::size_t OpenDescriptors() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}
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

}  // namespace filetest
