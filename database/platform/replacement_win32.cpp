// What the replacement takes of Windows (see file_primitives.h): the target
// held through its sharing mode, the new file made without sharing (so that
// nobody removes a live writer's file, and one that can be removed is a
// leftover), its attributes taken over, and ReplaceFileW with what its
// implementations do on the way.
#if defined(_WIN32)

#include <algorithm>
#include <string>
#include <vector>

#include "database/platform/file_primitives.h"
#include "database/platform/file_win32.h"
#include "database/platform/io_error.h"

namespace db::platform {

using namespace win32;

namespace {

// Wine over the smbnetfs client of a Samba share refuses every rename with
// ERROR_LOCK_VIOLATION, even of a closed file to a name not taken (Wine
// renames through a handle of its own, which the server does not let go
// of): there the file is rewritten where it stands.
bool NoRenames(DWORD error) {
    return error == ERROR_LOCK_VIOLATION;
}

// The attributes a replaced file keeps; the rest belong to the file system.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The refusals of ReplaceFileW after which both files still have their own
// names and the old one may still be written where it stands: no right to
// remove it (5), or another program holding it open without letting it be
// removed (32, 1175), which passes once it closes the file.
bool ReplaceRefused(DWORD error) {
    return error == ERROR_ACCESS_DENIED || NoRenames(error);
}

bool ReplaceBusy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// The files (not folders) in `folder` whose names begin with `start`.
std::vector<WIN32_FIND_DATAW> FilesStartingWith(const std::wstring& folder,
                                                const std::wstring& start) {
    std::vector<WIN32_FIND_DATAW> files;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + start + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return files;
}

}  // namespace

namespace win32 {

bool PutBackWholeNewFile(const std::wstring& path) {
    const std::wstring wideFolder = FolderPrefixOf(path);
    const std::wstring wideName = path.substr(wideFolder.size());
    if (wideName.empty()) return false;
    const std::string folder = Utf8Path(wideFolder);
    const std::string start = NewFileStart(folder, Utf8Path(wideName));
    std::vector<WIN32_FIND_DATAW> whole;
    for (const WIN32_FIND_DATAW& file : FilesStartingWith(wideFolder, WidePath(start)))
        if (IsNewFileOf(Utf8Path(file.cFileName), start, kCompleteEnd)) whole.push_back(file);
    if (whole.empty()) return false;
    const auto newest = std::max_element(
        whole.begin(), whole.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
            return ::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) < 0;
        });
    // Not over a database that has come back meanwhile.
    return Calls().moveFile((wideFolder + newest->cFileName).c_str(), path.c_str(),
                            MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace win32

bool TakeTarget(std::string& path, File* held, File& lock, KeptProperties& kept) {
    const std::wstring wide = WidePath(path);
    DWORD attributes = Calls().getFileAttributes(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND &&
        PutBackWholeNewFile(wide))
        attributes = Calls().getFileAttributes(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only a missing file is made; a missing folder and the rest are
        // refused with the system's code.
        if (error != ERROR_FILE_NOT_FOUND) throw IoError(static_cast<int>(error));
        if (held != nullptr) throw IoError(kSharingViolation);
        return false;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        throw IoError(ERROR_ACCESS_DENIED);
    kept.bits = attributes & kKeptAttributes;
    if (kept.bits == 0) kept.bits = FILE_ATTRIBUTE_NORMAL;
    if (held == nullptr) {
        lock = OpenForAppending(path);
        return true;
    }
    // The caller read the file it holds; replacing another one would
    // overwrite what it has not seen.
    const HANDLE named = CreateWide(wide, 0, kOpenSharing, OPEN_EXISTING);
    if (named == INVALID_HANDLE_VALUE) ThrowLastError();
    const File namedFile(reinterpret_cast<File::Handle>(named));
    if (!SameFile(NativeHandle(*held), named)) throw IoError(kSharingViolation);
    return true;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::wstring wide = WidePath(path);
    const std::wstring prefix = FolderPrefixOf(wide);
    folder = Utf8Path(prefix);
    name = Utf8Path(wide.substr(prefix.size()));
}

// Making the new file says so itself.
void CheckFolderOf(const std::string&) {}

std::size_t PathUnits(const std::string& path) {
    return WidePath(path).size();
}

std::size_t MaxPathUnits() {
    return kMaxPath;
}

std::string CutName(const std::string& name, std::size_t units) {
    return Utf8Path(WidePath(name).substr(0, units));
}

std::uint64_t ProcessNumber() {
    return ::GetCurrentProcessId();
}

NewFile CreateNewFile(const std::string& path, bool) {
    // Not shared: while this writer lives nobody removes it.
    const HANDLE handle = CreateWide(WidePath(path), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    NewFile made;
    if (handle != INVALID_HANDLE_VALUE) {
        made.file = File(reinterpret_cast<File::Handle>(handle));
        return made;
    }
    const DWORD error = ::GetLastError();
    made.code = static_cast<int>(error);
    if (error == ERROR_FILE_EXISTS) {
        made.outcome = NewFile::Outcome::NameTaken;
        return made;
    }
    if (error == ERROR_ACCESS_DENIED) {
        made.outcome = NewFile::Outcome::NoNewFiles;
        return made;
    }
    throw IoError(made.code);
}

// Held without sharing it is a live writer's already; the attributes go
// over once it is whole (see PutInPlace).
void PrepareNewFile(File&, bool, const KeptProperties&) {}

void WriteNewFile(File& file, std::uint64_t offset, std::string_view bytes) {
    file.WriteAt(offset, bytes);
}

std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& start) {
    std::vector<std::string> names;
    try {
        for (const WIN32_FIND_DATAW& file : FilesStartingWith(WidePath(folder), WidePath(start)))
            names.push_back(Utf8Path(file.cFileName));
    } catch (const IoError&) {
    }
    return names;
}

// A live writer holds its new file open without sharing, so that it cannot
// be removed: one that can be removed is a leftover.
void RemoveIfLeft(const std::string& path) {
    try {
        (void)Calls().deleteFile(WidePath(path).c_str());
    } catch (const IoError&) {
    }
}

Placing PutInPlace(std::string& newPath, bool& removable, const std::string& target, bool existed,
                   const KeptProperties& kept) {
    const std::wstring wideTarget = WidePath(target);
    std::wstring wideNew = WidePath(newPath);
    if (!existed) {
        if (!Calls().moveFile(wideNew.c_str(), wideTarget.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            ThrowLastError();
        return Placing::Placed;
    }
    // ReplaceFileW keeps the old file's attributes, security and creation
    // time. Not every implementation of it takes the attributes over
    // (Wine's does not), so the new file gets them first.
    if (!Calls().setFileAttributes(wideNew.c_str(), kept.bits)) ThrowLastError();
    // Whole on the disk from here: should the database be gone after a
    // crash in ReplaceFileW, its next opening puts this file there.
    std::string whole = newPath;
    whole.replace(whole.size() - kTemporaryEnd.size(), kTemporaryEnd.size(), kCompleteEnd);
    const std::wstring wideWhole = WidePath(whole);
    if (!Calls().moveFile(wideNew.c_str(), wideWhole.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (NoRenames(error)) return Placing::Refused;
        throw IoError(static_cast<int>(error));
    }
    newPath = whole;
    wideNew = wideWhole;
    if (Calls().replaceFile(wideTarget.c_str(), wideNew.c_str(), nullptr, 0, nullptr, nullptr))
        return Placing::Placed;
    const DWORD error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        // The old file is gone already and the new one still has its own
        // name: it must not be removed now, it is the database.
        removable = false;
        if (!Calls().moveFile(wideNew.c_str(), wideTarget.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw IoError(static_cast<int>(error));
        return Placing::Placed;
    }
    // Both files kept their names, and the old one may still be written
    // where it stands.
    if (ReplaceBusy(error)) return Placing::Busy;
    if (ReplaceRefused(error)) return Placing::Refused;
    throw IoError(static_cast<int>(error));
}

// The new file's name goes right after (see the policy): should the program
// die then, the system removes the file when its last handle closes.
File OpenNewFileForReading(const std::string& path) {
    const HANDLE handle = CreateWide(WidePath(path), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    return File(reinterpret_cast<File::Handle>(handle));
}

}  // namespace db::platform

#endif  // _WIN32
