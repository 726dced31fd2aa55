// Every test process keeps the file layer's journals in a state folder of
// its own, made before the first test and removed at the end, never in the
// user's own nor in the machine's journal folder.
#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#else
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

#if defined(_WIN32)
// %LOCALAPPDATA% of the process, pointed at a folder of its own.
class PrivateStateFolder {
public:
    PrivateStateFolder() {
        wchar_t base[MAX_PATH + 1];
        const DWORD size = ::GetTempPathW(MAX_PATH + 1, base);
        if (size == 0 || size > MAX_PATH) throw std::runtime_error("no temporary folder");
        root_ = std::wstring(base) + L"phonebook-state-" + std::to_wstring(::GetCurrentProcessId());
        if (!::CreateDirectoryW(root_.c_str(), nullptr))
            throw std::runtime_error("CreateDirectoryW failed");
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", root_.c_str());
        ::SetEnvironmentVariableW(L"PHONEBOOK_JOURNAL_FOLDER", (root_ + L"\\phonebook").c_str());
    }
    ~PrivateStateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::wstring root_;
};
#else
class PrivateStateFolder {
public:
    PrivateStateFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/phonebook-state-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        ::setenv("XDG_STATE_HOME", root_.c_str(), 1);
        ::setenv("PHONEBOOK_JOURNAL_FOLDER", (root_ + "/phonebook").c_str(), 1);
        owner_ = ::getpid();
    }
    ~PrivateStateFolder() {
        if (::getpid() != owner_) return;  // a child that left through exit()
        ::nftw(
            root_.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string root_;
    pid_t owner_ = 0;
};

#endif

const PrivateStateFolder gStateFolder;

}  // namespace
