// The lock beside a database on a share, on Windows, on a local folder
// made to take it (Where::Always): one writer at a time, between two
// processes too; a lock of a writer that died taken over, a live one never,
// nor one of another system whose process numbers this one cannot judge.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/platform/file_win32.h"
#include "database/platform/io_error.h"
#include "database/platform/share_lock.h"
#include "tests/database/lock_holder.h"
#include "tests/database/scratch_files.h"

namespace {

using db::platform::ShareLock;
using Where = ShareLock::Where;

int CodeOfTaking(const std::string& database) {
    try {
        ShareLock lock(database, Where::Always);
        return 0;
    } catch (const db::IoError& error) {
        return error.code();
    }
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ::GetComputerNameW(name, &size);
    return db::platform::Utf8Path(std::wstring(name, size));
}

// A lock as another writer left it: its folder, the owner file when
// `owner` is not empty, last changed `age` seconds ago.
void LeaveLock(const std::string& database, const std::string& owner, long age) {
    const std::wstring lock = filetest::Wide(ShareLock::LockPathOf(database));
    ASSERT_TRUE(::CreateDirectoryW(lock.c_str(), nullptr));
    if (!owner.empty())
        std::ofstream(std::filesystem::path(lock + L"\\owner"), std::ios::binary) << owner;
    const HANDLE folder =
        ::CreateFileW(lock.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER then;
    then.LowPart = now.dwLowDateTime;
    then.HighPart = now.dwHighDateTime;
    then.QuadPart -= static_cast<unsigned long long>(age) * 10000000ull;
    const FILETIME changed = {then.LowPart, then.HighPart};
    EXPECT_TRUE(::SetFileTime(folder, nullptr, nullptr, &changed));
    ::CloseHandle(folder);
}

// The number of a process that has ended: file_holder.exe without its
// arguments ends at once.
DWORD DeadProcess() {
    wchar_t self[MAX_PATH + 1];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    std::wstring holder = self;
    holder.replace(holder.find_last_of(L'\\') + 1, std::wstring::npos, L"file_holder.exe");
    std::wstring command = L"\"" + holder + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        return 0;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return process.dwProcessId;
}

TEST(ShareLockWindows, OneWriterAtATimeAndNothingLeftAfter) {
    filetest::TempDir dir;
    const std::string database = dir.path("office.dat");
    {
        ShareLock first(database, Where::Always);
        EXPECT_TRUE(first.held());
        EXPECT_EQ(CodeOfTaking(database), db::kSharingViolation);
    }
    EXPECT_EQ(CodeOfTaking(database), 0);
    EXPECT_TRUE(dir.Entries().empty());
}

// Another program's lock keeps this one out until it ends, and the other
// way round.
TEST(ShareLockWindows, TwoProcessesExcludeEachOther) {
    filetest::TempDir dir;
    const std::string database = dir.path("office.dat");
    {
        filetest::LockHolder other(database, L"share-lock");
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(CodeOfTaking(database), db::kSharingViolation);
    }
    {
        ShareLock mine(database, Where::Always);
        filetest::LockHolder other(database, L"share-lock");
        EXPECT_FALSE(other.locked());
    }
    filetest::LockHolder after(database, L"share-lock");
    EXPECT_TRUE(after.locked());
}

TEST(ShareLockWindows, LeftLocksTakenOverLiveOnesKept) {
    const std::string self = std::to_string(::GetCurrentProcessId());
    const std::string dead = std::to_string(DeadProcess());
    ASSERT_NE(dead, "0");
    const long bound = std::chrono::seconds(ShareLock::kStaleAfter).count();
    struct Case {
        const char* what;
        std::string owner;
        long age;
        int code;
    };
    const std::string host = "host " + HostName() + "\n";
    const Case cases[] = {
        {"this host, process gone", host + "process " + dead + "\nsystem windows\ntoken 1\n", 0, 0},
        {"this host, process alive", host + "process " + self + "\nsystem windows\ntoken 1\n", 0,
         db::kSharingViolation},
        // A POSIX writer of the same host name (Wine's machine): its number
        // means nothing here, only its age counts.
        {"this host name, a POSIX writer", host + "process " + dead + "\nsystem posix\ntoken 1\n",
         0, db::kSharingViolation},
        {"this host name, a POSIX writer of before", host + "process " + dead + "\ntoken 1\n", 0,
         db::kSharingViolation},
        {"another host, fresh", "host elsewhere\nprocess 1\nsystem windows\ntoken 1\n", 0,
         db::kSharingViolation},
        {"another host, older than the bound", "host elsewhere\nprocess 1\ntoken 1\n", bound + 5,
         0},
        {"owner never written, fresh", "", 0, db::kSharingViolation},
        {"owner never written, a while ago", "", 30, 0},
        {"owner half written, a while ago", host + "pro", 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        filetest::TempDir dir;
        const std::string database = dir.path("office.dat");
        LeaveLock(database, c.owner, c.age);
        EXPECT_EQ(CodeOfTaking(database), c.code);
        // A lock taken over is gone with its taker; a live one stays.
        EXPECT_EQ(dir.Entries().empty(), c.code == 0);
    }
}

TEST(ShareLockWindows, NoneWhereNotNeededOrNotPossible) {
    filetest::TempDir dir;
    // A local drive: the system's own sharing modes reach every writer.
    ShareLock local(dir.path("office.dat"));
    EXPECT_FALSE(local.held());
    EXPECT_TRUE(dir.Entries().empty());
    // A missing folder: the operation itself reports it.
    ShareLock missing(dir.path("gone\\office.dat"), Where::Always);
    EXPECT_FALSE(missing.held());
}

}  // namespace
