// Another program holding a database open, for the sharing tests on
// Windows: opens the file as the original program opened it, says on its
// output whether that worked ('L' or 'F'), and keeps the file until its
// input closes.
//   file_holder.exe read|write PATH
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const bool write = std::wcscmp(argv[1], L"write") == 0;
    const HANDLE file =
        ::CreateFileW(argv[2], write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const char status = file != INVALID_HANDLE_VALUE ? 'L' : 'F';
    DWORD done = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &status, 1, &done, nullptr);
    ::CloseHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
    char byte;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &done, nullptr) && done > 0) {
    }
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return 0;
}
