// The Windows calls under the file layer (file_win32.cpp). Tests replace
// entries to make a chosen call fail; everything else must go through
// Calls(). Paths are the wide (UTF-16) forms.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#include <string>

namespace db::platform {

struct SystemCalls {
    decltype(&::CreateFileW) createFile;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::ReadFile) readFile;
    decltype(&::WriteFile) writeFile;
    decltype(&::FlushFileBuffers) flushFileBuffers;
    decltype(&::GetFileSizeEx) getFileSize;
    decltype(&::SetFileInformationByHandle) setFileInformation;
    decltype(&::GetFileInformationByHandle) getFileInformation;
    decltype(&::GetFileAttributesW) getFileAttributes;
    decltype(&::SetFileAttributesW) setFileAttributes;
    decltype(&::ReplaceFileW) replaceFile;
    decltype(&::MoveFileExW) moveFile;
    decltype(&::DeleteFileW) deleteFile;
};

// The table in use, which tests may change, and the real calls.
SystemCalls& Calls();
const SystemCalls& RealCalls();

// The UTF-16 form of a path given in UTF-8; IoError(3) when it is not
// valid UTF-8.
std::wstring WidePath(const std::string& path);

}  // namespace db::platform

#endif  // _WIN32
