// What the file layer does on Windows only: names beyond the ANSI code
// page, the system's own error codes, the replacement's keeping of the old
// file's attributes, and failing calls through the Windows call table.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "database/contact_edit.h"
#include "database/database_io.h"
#include "database/file_win32.h"
#include "database/sort.h"
#include "file_test_support.h"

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
        EXPECT_EQ(db::ReadAllContacts(path).to_vector(),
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
         ERROR_UNABLE_TO_REMOVE_REPLACED},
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

}  // namespace
