// The Windows side of the file layer (file_win32.cpp): the system calls it
// makes, gathered in a table that tests may change to make a chosen call
// fail, and the way from an opaque file handle to its HANDLE. Only the
// Windows source and the tests include this; the rest of the program knows
// file_platform.h alone. Paths here are the wide (UTF-16) forms.
#pragma once

#if !defined(_WIN32)
#error "file_win32.h is the Windows side of the file layer"
#endif

#include <windows.h>

#include <string>

#include "database/file_platform.h"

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

}  // namespace db::platform
