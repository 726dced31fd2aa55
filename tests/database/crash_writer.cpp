// The writer that the Windows crash test kills: makes the operations from
// FIRST on against the database at PATH without pause, and reports on its
// output first 'R', then the number of every operation that returned. With
// "in-place" no new file may be made beside the database, so every change
// rewrites it in place through the journal.
//   crash_writer.exe PATH FIRST replace|in-place
#include <windows.h>

#include <cwchar>
#include <string>

#include "database/platform/file_win32.h"
#include "tests/database/crash_operations.h"

namespace {

// A folder the writer may not add files to: every new file is refused.
HANDLE WINAPI RefuseNewFiles(LPCWSTR name, DWORD access, DWORD sharing,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                             HANDLE templateFile) {
    if (disposition == CREATE_NEW) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return db::platform::RealCalls().createFile(name, access, sharing, security, disposition, flags,
                                                templateFile);
}

bool Report(const void* bytes, DWORD size) {
    DWORD written = 0;
    return ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes, size, &written, nullptr) &&
           written == size;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::string path = db::platform::Utf8Path(argv[1]);
    const long first = std::wcstol(argv[2], nullptr, 10);
    if (std::wcscmp(argv[3], L"in-place") == 0) db::platform::Calls().createFile = RefuseNewFiles;
    if (!Report("R", 1)) return 101;
    for (long i = first;; ++i) {
        try {
            crashtest::Run(i, path);
        } catch (...) {
            return 100;
        }
        if (!Report(&i, sizeof i)) return 101;
    }
}
