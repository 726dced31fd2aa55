// What the file layer does on Windows only: names beyond the ANSI code
// page, the system's own error codes, the replacement's keeping of the old
// file's attributes, failing calls through the Windows call table, the
// rewrite in place where no replacement may be made, and the new files that
// killed writers leave.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/platform/file_primitives.h"
#include "database/platform/file_win32.h"
#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

DWORD AttributesOf(const std::string& path) {
    return ::GetFileAttributesW(Wide(path).c_str());
}

// Greek, Chinese and a Cyrillic name: only the first two are outside
// Windows-1251, and all three must work.
TEST(Win32Files, AnyFileNameWorks) {
    TempDir dir;
    const std::string names[] = {
        "\xCE\xB2\xCE\xAC\xCF\x83\xCE\xB7.dat",  // βάση.dat
        "\xE7\x94\xB5\xE8\xAF\x9D.dat",          // 电话.dat
        "\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0.dat",  // база.dat
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir.path(name);
        db::CreateEmptyDatabase(path);
        db::AppendContact(Bound(path), {"A", "1"});
        db::RewriteDatabase(path, List({{"B", "2"}, {"A", "1"}}));
        db::SortDatabaseFile(Bound(path));
        EXPECT_EQ(db::ReadAllContacts(path).ToVector(),
                  (std::vector<Contact>{{"A", "1"}, {"B", "2"}}));
        EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\n");
    }
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected) << "no temporary file is left";
    EXPECT_EQ(ErrorCode([] { db::ReadAllContacts("bad \xFF utf-8.dat"); }), 3);
}

TEST(Win32Files, CodesAreTheSystemsOwn) {
    TempDir dir;
    WriteBytes(dir.path("db.dat"), "A\r\n1\r\n");
    ASSERT_TRUE(MakeFolder(dir.path("folder")));
    const struct {
        const char* label;
        std::string path;
        int reading, appending, rewriting;
    } cases[] = {
        {"missing file", dir.path("missing.dat"), ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, 0},
        {"missing folder", dir.path("no\\such\\db.dat"), ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND,
         ERROR_PATH_NOT_FOUND},
        {"missing folder, forward slashes", dir.path("no/db.dat"), ERROR_PATH_NOT_FOUND,
         ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {"folder", dir.path("folder"), ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ErrorCode([&] { db::ReadAllContacts(c.path); }), c.reading);
        EXPECT_EQ(ErrorCode([&] { db::AppendContact(Bound(c.path), {"B", "2"}); }), c.appending);
        EXPECT_EQ(ErrorCode([&] { db::RewriteDatabase(c.path, List({{"B", "2"}})); }), c.rewriting);
    }
    EXPECT_EQ(ReadBytes(dir.path("db.dat")), "A\r\n1\r\n");
}

// A read-only file is refused with 5 by every writer and keeps both its
// attribute and its bytes; the attributes of a writable file survive its
// replacement.
TEST(Win32Files, ReplacementKeepsAttributesAndRefusesReadOnlyFiles) {
    TempDir dir;
    const std::string readOnly = dir.path("readonly.dat");
    WriteBytes(readOnly, "A\r\n1\r\n", 0444);
    EXPECT_EQ(ErrorCode([&] { db::RewriteDatabase(readOnly, List({{"B", "2"}})); }), 5);
    EXPECT_EQ(ErrorCode([&] { db::CreateEmptyDatabase(readOnly); }), 5);
    EXPECT_EQ(ErrorCode([&] { db::AppendContact(Bound(readOnly), {"B", "2"}); }), 5);
    EXPECT_EQ(ErrorCode([&] { db::AddContact(Bound(readOnly), {"B", "2"}); }), 5);
    EXPECT_TRUE(ReadOnly(readOnly));
    EXPECT_EQ(ReadBytes(readOnly), "A\r\n1\r\n");

    const std::string hidden = dir.path("hidden.dat");
    WriteBytes(hidden, "B\r\n2\r\nA\r\n1\r\n");
    ASSERT_TRUE(::SetFileAttributesW(Wide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
    db::SortDatabaseFile(Bound(hidden));
    EXPECT_EQ(ReadBytes(hidden), "A\r\n1\r\nB\r\n2\r\n");
    EXPECT_NE(AttributesOf(hidden) & FILE_ATTRIBUTE_HIDDEN, 0u) << "the attribute is kept";
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"hidden.dat", "readonly.dat"}));
}

// One call of the table fails with a code of the system's; every other call
// is the real one.
class FailingCall {
public:
    FailingCall() = default;
    ~FailingCall() { db::platform::Calls() = db::platform::RealCalls(); }
    FailingCall(const FailingCall&) = delete;
    FailingCall& operator=(const FailingCall&) = delete;

    static DWORD& Error() {
        static DWORD error = 0;
        return error;
    }
    static BOOL Fail() {
        ::SetLastError(Error());
        return FALSE;
    }
};

TEST(Win32Files, AFailingCallLeavesTheOldFileWhole) {
    auto& calls = db::platform::Calls();
    const struct {
        const char* label;
        void (*arm)(db::platform::SystemCalls&);
        DWORD error;
    } cases[] = {
        {"write",
         [](db::platform::SystemCalls& c) {
             c.writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
                 return FailingCall::Fail();
             };
         },
         ERROR_DISK_FULL},
        {"flush",
         [](db::platform::SystemCalls& c) {
             c.flushFileBuffers = [](HANDLE) { return FailingCall::Fail(); };
         },
         ERROR_IO_DEVICE},
        {"replace",
         [](db::platform::SystemCalls& c) {
             c.replaceFile = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
                 return FailingCall::Fail();
             };
         },
         ERROR_IO_DEVICE},
    };
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string old = "B\r\n2\r\nA\r\n1\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(path, old);
        int code;
        {
            FailingCall failing;
            FailingCall::Error() = c.error;
            c.arm(calls);
            code = ErrorCode([&] { db::SortDatabaseFile(Bound(path)); });
        }
        EXPECT_EQ(code, static_cast<int>(c.error));
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"}) << "no temporary file";
        db::SortDatabaseFile(Bound(path));
        EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\n") << "and the file is free again";
    }

    // A new file that cannot be moved into place does not appear at all.
    const std::string fresh = dir.path("new.dat");
    {
        FailingCall failing;
        FailingCall::Error() = ERROR_ACCESS_DENIED;
        calls.moveFile = [](LPCWSTR, LPCWSTR, DWORD) { return FailingCall::Fail(); };
        EXPECT_EQ(ErrorCode([&] { db::CreateEmptyDatabase(fresh); }), 5);
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

// The file's identity on its volume: the same number means the same file,
// rewritten where it stands rather than replaced by another.
std::uint64_t FileNumberOf(const std::string& path) {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    BY_HANDLE_FILE_INFORMATION information;
    const BOOL got = ::GetFileInformationByHandle(handle, &information);
    ::CloseHandle(handle);
    if (!got) throw std::runtime_error("GetFileInformationByHandle failed");
    return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
           information.nFileIndexLow;
}

// Where the new file may be made but not put in the old one's place (no
// right to remove the old one, another program holding it without letting
// it go), the old file is rewritten where it stands, through the journal,
// and the new file goes.
TEST(Win32Files, ARefusedReplacementRewritesTheFileInPlace) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    for (const DWORD error :
         {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION},
          DWORD{ERROR_UNABLE_TO_REMOVE_REPLACED}, DWORD{ERROR_LOCK_VIOLATION}}) {
        SCOPED_TRACE(error);
        WriteBytes(path, "C\r\n3\r\nB\r\n2\r\nA\r\n1\r\n");
        const std::uint64_t before = FileNumberOf(path);
        {
            FailingCall failing;
            FailingCall::Error() = error;
            db::platform::Calls().replaceFile = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID,
                                                   LPVOID) { return FailingCall::Fail(); };
            db::SortDatabaseFile(Bound(path));
        }
        EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n");
        EXPECT_EQ(FileNumberOf(path), before) << "the same file";
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"}) << "no new file is left";
        EXPECT_EQ(StateFolderEntries(), std::vector<std::string>()) << "no journal is left";
    }
}

// Wine over a Samba share's FUSE client refuses every rename with 33, the
// new file's own first one too: the old file is rewritten where it stands.
TEST(Win32Files, AShareWithoutRenamesRewritesTheFileInPlace) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "C\r\n3\r\nB\r\n2\r\nA\r\n1\r\n");
    const std::uint64_t before = FileNumberOf(path);
    {
        FailingCall failing;
        FailingCall::Error() = ERROR_LOCK_VIOLATION;
        db::platform::Calls().moveFile = [](LPCWSTR, LPCWSTR, DWORD) {
            return FailingCall::Fail();
        };
        db::platform::Calls().replaceFile = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
            return FailingCall::Fail();
        };
        db::SortDatabaseFile(Bound(path));
    }
    EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n");
    EXPECT_EQ(FileNumberOf(path), before) << "the same file";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"}) << "no new file is left";
    EXPECT_EQ(StateFolderEntries(), std::vector<std::string>()) << "no journal is left";
}

// Where no new file may be made beside the old one, the old one is
// rewritten in place; a new database there is refused.
TEST(Win32Files, NoRoomForANewFileRewritesInPlace) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n2\r\nA\r\n1\r\n");
    const std::uint64_t before = FileNumberOf(path);
    {
        FailingCall failing;
        // Only the new files are refused, as in a folder the user may not
        // add to.
        db::platform::Calls().createFile = [](LPCWSTR name, DWORD access, DWORD sharing,
                                              LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                              DWORD flags, HANDLE templateFile) -> HANDLE {
            if (disposition == CREATE_NEW) {
                ::SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            return db::platform::RealCalls().createFile(name, access, sharing, security,
                                                        disposition, flags, templateFile);
        };
        db::SortDatabaseFile(Bound(path));
        EXPECT_EQ(ErrorCode([&] { db::CreateEmptyDatabase(dir.path("new.dat")); }), 5);
    }
    EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\n");
    EXPECT_EQ(FileNumberOf(path), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    EXPECT_EQ(StateFolderEntries(), std::vector<std::string>());
}

// A writer killed before its rename leaves its new file behind; the next
// writer removes it, but not the one that a living writer still holds.
TEST(Win32Files, NewFilesThatNobodyHoldsAreRemovedBeforeAWrite) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "B\r\n2\r\nA\r\n1\r\n");
    const std::string left = dir.path(".db.dat.0000abcd.tmp");
    const std::string held = dir.path(".db.dat.1234beef.tmp");
    const std::string other = dir.path(".other.dat.0000abcd.tmp");
    for (const std::string& name : {left, held, other}) WriteBytes(name, "half");
    LockHolder holder(held, true);
    ASSERT_TRUE(holder.locked());
    db::SortDatabaseFile(Bound(path));
    EXPECT_EQ(ReadBytes(path), "A\r\n1\r\nB\r\n2\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".db.dat.1234beef.tmp",
                                                       ".other.dat.0000abcd.tmp", "db.dat"}));
}

// Every call of the Windows table fails in turn, the first, the second and
// so on until the operation completes: after each failure the database
// holds its whole previous content, or the new one where only a step after
// it was in place failed; no new file, journal, handle or hold is left.
TEST(Win32Files, EveryFailingCallLeavesTheDatabaseWhole) {
    const std::string unsorted = "B\r\n1\r\nA\r\n2\r\n";
    const std::string sorted = "A\r\n2\r\nB\r\n1\r\n";
    const struct {
        const char* label;
        bool exists;
        void (*run)(const std::string&);
        std::string after;
        DWORD refuseNewFiles, refuseRenames;
    } cases[] = {
        {"rewrite", true,
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"C", "3"}}));
         },
         "C\r\n3\r\n", 0, 0},
        {"rewrite creating the file", false,
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"C", "3"}}));
         },
         "C\r\n3\r\n", 0, 0},
        {"append", true,
         [](const std::string& p) {
             db::AppendContact(Bound(p), {"C", "3"});
         },
         unsorted + "C\r\n3\r\n", 0, 0},
        {"add", true,
         [](const std::string& p) {
             db::AddContact(Bound(p), {"C", "3"});
         },
         sorted + "C\r\n3\r\n", 0, 0},
        {"delete", true, [](const std::string& p) { db::DeleteContacts(Bound(p), "A"); },
         "B\r\n1\r\n", 0, 0},
        {"sort, no new file allowed", true,
         [](const std::string& p) { db::SortDatabaseFile(Bound(p)); }, sorted, ERROR_ACCESS_DENIED,
         0},
        {"sort, replacement refused", true,
         [](const std::string& p) { db::SortDatabaseFile(Bound(p)); }, sorted, 0,
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 1000) << "the operation never completes";
            SCOPED_TRACE("failing call " + std::to_string(n));
            if (c.exists) {
                WriteBytes(path, unsorted);
            } else {
                ::DeleteFileW(Wide(path).c_str());
            }
            const std::size_t handles = OpenDescriptors();
            int code;
            std::vector<std::string> failed;
            {
                FailingCalls calls(n);
                calls.RefuseNewFiles(static_cast<int>(c.refuseNewFiles));
                calls.RefuseRenames(static_cast<int>(c.refuseRenames));
                code = ErrorCode([&] { c.run(path); });
                failed = calls.failed();
            }
            if (failed.empty()) {  // fewer than n calls: it completed
                EXPECT_EQ(code, 0);
                EXPECT_EQ(ReadBytes(path), c.after);
                break;
            }
            SCOPED_TRACE("failing " + failed.front());
            if (code != 0) {
                EXPECT_EQ(code, ERROR_IO_DEVICE) << "the failing call's own code";
            }
            // The new content counts once it is on the disk: a step after it
            // (closing) may still fail, reported or not.
            const std::string now = Exists(path) ? ReadBytes(path) : "(none)";
            if (code == 0) {
                EXPECT_EQ(now, c.after) << "a failure after the new content was in place";
            } else if (now != c.after) {
                EXPECT_EQ(now, c.exists ? unsorted : "(none)") << "neither old nor new";
            }
            EXPECT_EQ(dir.Entries(), Exists(path) ? std::vector<std::string>{"db.dat"}
                                                  : std::vector<std::string>{});
            EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{}) << "a journal is left";
            EXPECT_EQ(OpenDescriptors(), handles) << "a handle is left open";
            if (Exists(path)) {
                EXPECT_EQ(ErrorCode([&] { db::platform::OpenForAppending(path); }), 0)
                    << "still held";
            }
        }
    }
}

}  // namespace
