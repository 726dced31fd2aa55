// Another program holding a database open, for the sharing tests on
// Windows: opens the file as the original program opened it, or takes the
// share lock of the database (share_lock.h), says on its output whether
// that worked ('L' or 'F'), and keeps it until its input closes.
//   file_holder.exe read|write|share-lock PATH
#include <windows.h>

#include <cwchar>
#include <memory>

#include "database/platform/file_win32.h"
#include "database/platform/io_error.h"
#include "database/platform/share_lock.h"

namespace {

// The share lock of the database, taken where the folder takes it.
std::unique_ptr<db::platform::ShareLock> TakeShareLock(const wchar_t* path) {
    try {
        auto lock = std::make_unique<db::platform::ShareLock>(
            db::platform::Utf8Path(path), db::platform::ShareLock::Where::Always);
        return lock->held() ? std::move(lock) : nullptr;
    } catch (const db::IoError&) {
        return nullptr;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const bool write = std::wcscmp(argv[1], L"write") == 0;
    const bool shareLock = std::wcscmp(argv[1], L"share-lock") == 0;
    std::unique_ptr<db::platform::ShareLock> lock;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (shareLock)
        lock = TakeShareLock(argv[2]);
    else
        file =
            ::CreateFileW(argv[2], write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                          FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const char status = file != INVALID_HANDLE_VALUE || lock != nullptr ? 'L' : 'F';
    DWORD done = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &status, 1, &done, nullptr);
    ::CloseHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
    char byte;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &done, nullptr) && done > 0) {
    }
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return 0;
}
