// Another holder of a database file, so that tests can check what the file
// layer does while someone else has the file: a child process on POSIX,
// another program on Windows.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>

#include "tests/database/scratch_files.h"

namespace filetest {

#if !defined(_WIN32)
// A child process that holds the file with a lock, taken with its own calls
// (not the file layer's), until this object is destroyed.
class LockHolder {
public:
    LockHolder(const std::string& path, bool exclusive) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char status = 'F';
            const int fd = ::open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
            struct flock lock = {};
            lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0) status = 'L';
            (void)!::write(ready[1], &status, 1);
            char byte;
            (void)!::read(release[0], &byte, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char status = 0;
        (void)!::read(ready[0], &status, 1);
        ::close(ready[0]);
        locked_ = status == 'L';
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }

    void Release() {
        if (pid_ <= 0) return;
        ::close(release_);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int release_ = -1;
    bool locked_ = false;
};

#else
// Another program that holds the file open, as the original program opened
// its files: reading shares reading, writing (read and write access) shares
// reading too. The program is file_holder.exe beside the test program; it
// reports whether it got the file and keeps it until this object is
// destroyed.
class LockHolder {
public:
    LockHolder(const std::string& path, bool exclusive)
        : LockHolder(path, exclusive ? L"write" : L"read") {}
    // The holder in another of its modes (file_holder.cpp).
    LockHolder(const std::string& path, const wchar_t* mode) {
        wchar_t self[MAX_PATH + 1];
        const DWORD size = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
        if (size == 0 || size > MAX_PATH) throw std::runtime_error("GetModuleFileNameW failed");
        const std::wstring holder =
            std::filesystem::path(self).replace_filename(L"file_holder.exe").wstring();
        std::wstring command = L"\"" + holder + L"\" " + mode + L" \"" + Wide(path) + L"\"";

        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr, ready = nullptr;
        if (!::CreatePipe(&childIn, &release_, &inherited, 0) ||
            !::CreatePipe(&ready, &childOut, &inherited, 0))
            throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(release_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(ready, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process = {};
        const BOOL started = ::CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr,
                                              TRUE, 0, nullptr, nullptr, &startup, &process);
        ::CloseHandle(childIn);
        ::CloseHandle(childOut);
        if (!started) {
            ::CloseHandle(ready);
            throw std::runtime_error("cannot start file_holder.exe");
        }
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
        char status = 0;
        DWORD got = 0;
        (void)::ReadFile(ready, &status, 1, &got, nullptr);
        ::CloseHandle(ready);
        locked_ = got == 1 && status == 'L';
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }

    // Ends the holder: it closes the file and exits when its input closes.
    void Release() {
        if (process_ == nullptr) return;
        ::CloseHandle(release_);
        ::WaitForSingleObject(process_, INFINITE);
        ::CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE release_ = nullptr;
    bool locked_ = false;
};
#endif

}  // namespace filetest
