// The Windows side of the file layer (file_win32.cpp, replacement_win32.cpp):
// the system calls it makes, gathered in a table that tests may change to
// make a chosen call fail, the way from an opaque file handle to its HANDLE,
// and the helpers its sources share. Only the Windows sources and the tests
// include this; the rest of the program knows file_platform.h alone. Paths here are the wide
// (UTF-16) forms.
#pragma once

#if !defined(_WIN32)
#error "file_win32.h is the Windows side of the file layer"
#endif

#include <windows.h>

#include <cstddef>
#include <string>

#include "database/platform/file_platform.h"

namespace db::platform {

struct SystemCalls {
    decltype(&::CreateFileW) createFile;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::ReadFile) readFile;
    decltype(&::WriteFile) writeFile;
    decltype(&::FlushFileBuffers) flushFileBuffers;
    decltype(&::GetFileSizeEx) getFileSize;
    decltype(&::GetFileTime) getFileTime;
    decltype(&::SetFileInformationByHandle) setFileInformation;
    decltype(&::GetFileInformationByHandle) getFileInformation;
    decltype(&::GetFinalPathNameByHandleW) getFinalPathName;
    decltype(&::GetFileAttributesW) getFileAttributes;
    decltype(&::SetFileAttributesW) setFileAttributes;
    decltype(&::ReplaceFileW) replaceFile;
    decltype(&::MoveFileExW) moveFile;
    decltype(&::DeleteFileW) deleteFile;
    decltype(&::CreateDirectoryW) createDirectory;
};

// The table in use, which tests may change, and the real calls.
SystemCalls& Calls();
const SystemCalls& RealCalls();

// The HANDLE behind an open file.
inline HANDLE NativeHandle(const File& file) {
    return reinterpret_cast<HANDLE>(file.handle());
}

// The UTF-16 form of a path given in UTF-8, and back; IoError(3) for a
// path that is not valid UTF-8.
std::wstring WidePath(const std::string& path);
std::string Utf8Path(const std::wstring& path);

// Helpers that the Windows sources of the file layer share.
namespace win32 {

// The classic limit, which every program on the system can open.
inline constexpr std::size_t kMaxPath = MAX_PATH - 1;
inline constexpr int kMaxAttempts = 100;

// A reader lets other readers in. A writer's handle has write access, which
// keeps out everyone who does not share writing: every reader and writer of
// this program. It shares reading and deleting only so that ReplaceFileW,
// which opens the old file to take over its attributes and then removes
// it, can do so while the writer still holds it.
inline constexpr DWORD kReaderSharing = FILE_SHARE_READ;
inline constexpr DWORD kWriterSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
// The journal's files are the program's own; nothing is kept out of them.
inline constexpr DWORD kOpenSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void ThrowLastError();

// The folder part of a path, with its separator: "C:\base\" of
// "C:\base\tel.dat", "C:" of "C:tel.dat", "" of "tel.dat".
std::wstring FolderPrefixOf(const std::wstring& path);

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle);
// Whether both handles are of one file, by its volume and number there.
bool SameFile(HANDLE a, HANDLE b);

HANDLE CreateWide(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL);

// ReplaceFileW is not one step everywhere: Wine's moves the old file away
// before it renames the new one. A writer killed in between leaves no
// database, only its whole new file. The next opening puts the newest such
// file in its place; true when it did (replacement_win32.cpp).
bool PutBackWholeNewFile(const std::wstring& path);

}  // namespace win32

}  // namespace db::platform
