// Sharing between copies of the program: others may read a file the program
// has open but not write it, and a change is held from its read to its
// replace so that two copies never lose each other's contacts.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sched.h>
#endif

#include "database/store/database_io.h"
#include "database/store/directory.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/contact_reader.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

struct Operation {
    const char* label;
    bool writes;
    void (*run)(const db::DatabaseFile& file);
};

// The readers and every writing operation.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = [] {
        std::vector<Operation> all = {
            {"read all", false, [](const db::DatabaseFile& f) { db::ReadAllContacts(f.path()); }},
            {"read one at a time", false,
             [](const db::DatabaseFile& f) { db::ContactReader reader(f.path()); }},
        };
        for (const WritingOperation& op : WritingOperations())
            all.push_back({op.label, true, op.run});
        return all;
    }();
    return operations;
}

TEST(Locking, AnotherReaderLetsReadersInAndKeepsWritersOut) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string bytes = "B\r\n1\r\nA\r\n2\r\n";
    WriteBytes(path, bytes);
    LockHolder reader(path, false);
    ASSERT_TRUE(reader.locked());
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.label);
        EXPECT_EQ(ErrorCode([&] { op.run(Bound(path)); }), op.writes ? 32 : 0);
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

TEST(Locking, AnotherWriterKeepsEveryoneOut) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string bytes = "B\r\n1\r\nA\r\n2\r\n";
    WriteBytes(path, bytes);
    LockHolder writer(path, true);
    ASSERT_TRUE(writer.locked());
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.label);
        EXPECT_EQ(ErrorCode([&] { op.run(Bound(path)); }), 32);
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
    writer.Release();
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.label);
        EXPECT_EQ(ErrorCode([&] { op.run(Bound(path)); }), 0) << "the file is free again";
    }
}

#if !defined(_WIN32)
TEST(Locking, AHeldSymbolicLinkTargetIsHeld) {
    TempDir dir;
    WriteBytes(dir.path("real.dat"), "A\r\n1\r\n");
    ASSERT_EQ(::symlink("real.dat", dir.path("db.dat").c_str()), 0);
    LockHolder reader(dir.path("real.dat"), false);
    ASSERT_TRUE(reader.locked());
    EXPECT_EQ(ErrorCode([&] { db::RewriteDatabase(dir.path("db.dat"), ContactList()); }), 32);
    EXPECT_EQ(ErrorCode([&] { db::AddContact(Bound(dir.path("db.dat")), {"B", "2"}); }), 32);
    EXPECT_EQ(ReadBytes(dir.path("real.dat")), "A\r\n1\r\n");
}

// On a file system without locks (NFS without its lock daemon, some FUSE
// file systems) the lock call fails with one of these. The program then
// works without locks, as it did before it had any, rather than not at all.
struct NoLocks {
    static int error;
    static int Lock(int, bool) {
        errno = error;
        return -1;
    }
};
int NoLocks::error = 0;

TEST(Locking, WithoutLockSupportEveryOperationGoesOnWithoutALock) {
    for (int error : {ENOLCK, ENOSYS, EOPNOTSUPP, EINVAL}) {
        SCOPED_TRACE("lock fails with errno " + std::to_string(error));
        TempDir dir;
        const std::string path = dir.path("db.dat");
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(op.label);
            WriteBytes(path, "B\r\n1\r\nA\r\n2\r\n");
            NoLocks::error = error;
            db::platform::Calls().lock = NoLocks::Lock;
            const int code = ErrorCode([&] { op.run(Bound(path)); });
            db::platform::Calls() = db::platform::RealCalls();
            EXPECT_EQ(code, 0);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
        }
        // In place as well, where the journal keeps it crash-safe.
        WriteBytes(path, "B\r\n1\r\nA\r\n2\r\n");
        int code;
        {
            FailingCalls noLocks(0);
            noLocks.RefuseNewFiles(EACCES);
            db::platform::Calls().lock = NoLocks::Lock;
            code = ErrorCode([&] { db::AddContact(Bound(path), {"C", "3"}); });
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadBytes(path), "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n");
    }
    // A lock held elsewhere is still no lock to go on without.
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "A\r\n1\r\n");
    LockHolder other(path, false);
    ASSERT_TRUE(other.locked());
    EXPECT_EQ(ErrorCode([&] { db::AddContact(Bound(path), {"B", "2"}); }), 32);
}

// Another copy renames a new file over the path between our open and our
// lock. The lock then holds the old file, which nobody reads any more: the
// operation must notice and work on the new one, or the other copy's
// change would be lost.
struct RaceBeforeLock {
    static std::string path;
    static std::string replacement;
    static bool armed;
    static int Lock(int fd, bool exclusive) {
        if (armed) {
            armed = false;
            const std::string other = path + ".other";
            WriteBytes(other, replacement);
            if (::rename(other.c_str(), path.c_str()) != 0) return -1;
        }
        return db::platform::RealCalls().lock(fd, exclusive);
    }
};
std::string RaceBeforeLock::path;
std::string RaceBeforeLock::replacement;
bool RaceBeforeLock::armed = false;

TEST(Locking, AFileReplacedBeforeTheLockIsOpenedAgain) {
    const struct {
        const char* label;
        void (*run)(const std::string& path);
        std::string after;
    } cases[] = {
        {"add",
         [](const std::string& p) {
             db::AddContact(Bound(p), {"C", "3"});
         },
         "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n"},
        {"delete", [](const std::string& p) { db::DeleteContacts(Bound(p), "A"); }, "B\r\n2\r\n"},
        {"append",
         [](const std::string& p) {
             db::AppendContact(Bound(p), {"C", "3"});
         },
         "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n"},
        {"sort", [](const std::string& p) { db::SortDatabaseFile(Bound(p)); },
         "A\r\n1\r\nB\r\n2\r\n"},
        {"rewrite",
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"C", "3"}}));
         },
         "C\r\n3\r\n"},
    };
    TempDir dir;
    RaceBeforeLock::path = dir.path("db.dat");
    RaceBeforeLock::replacement = "A\r\n1\r\nB\r\n2\r\n";  // the other copy added B
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(RaceBeforeLock::path, "A\r\n1\r\n");
        RaceBeforeLock::armed = true;
        db::platform::Calls().lock = RaceBeforeLock::Lock;
        const int code = ErrorCode([&] { c.run(RaceBeforeLock::path); });
        db::platform::Calls() = db::platform::RealCalls();
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(RaceBeforeLock::armed);
        EXPECT_EQ(ReadBytes(RaceBeforeLock::path), c.after);
    }
    // A reader likewise reads the file that is there, not the one it locked.
    WriteBytes(RaceBeforeLock::path, "A\r\n1\r\n");
    RaceBeforeLock::armed = true;
    db::platform::Calls().lock = RaceBeforeLock::Lock;
    const std::size_t read = db::ReadAllContacts(RaceBeforeLock::path).size();
    db::platform::Calls() = db::platform::RealCalls();
    EXPECT_EQ(read, 2u);
}

// Another copy tries to add at the moment this copy has read the file and is
// about to replace it (its first look at the path to replace). It must find
// the file held and change nothing, or one of the two changes would be lost.
struct OtherCopyBetweenReadAndReplace {
    static std::string path;
    static int code;
    static int Lstat(const char* p, struct stat* status) {
        if (code < 0) {
            const pid_t child = ::fork();
            if (child == 0) {
                db::platform::Calls() = db::platform::RealCalls();
                ::_exit(ErrorCode([] { db::AddContact(Bound(path), {"other", "9"}); }));
            }
            int wait = 0;
            ::waitpid(child, &wait, 0);
            code = WIFEXITED(wait) ? WEXITSTATUS(wait) : 255;
        }
        return db::platform::RealCalls().lstat(p, status);
    }
};
std::string OtherCopyBetweenReadAndReplace::path;
int OtherCopyBetweenReadAndReplace::code = -1;

TEST(Locking, AChangeIsHeldFromItsReadToItsReplace) {
    const struct {
        const char* label;
        void (*run)(const std::string& path);
        std::string after;
    } cases[] = {
        {"add",
         [](const std::string& p) {
             db::AddContact(Bound(p), {"C", "3"});
         },
         "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\n"},
        {"delete", [](const std::string& p) { db::DeleteContacts(Bound(p), "A"); }, "B\r\n2\r\n"},
        {"sort", [](const std::string& p) { db::SortDatabaseFile(Bound(p)); },
         "A\r\n1\r\nB\r\n2\r\n"},
        {"save as onto itself",
         [](const std::string& p) {
             db::Directory directory;
             directory.Bind(p);
             directory.SaveAs(
                 p, [] { return true; }, [] {});
         },
         "B\r\n2\r\nA\r\n1\r\n"},
    };
    TempDir dir;
    OtherCopyBetweenReadAndReplace::path = dir.path("db.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(dir.path("db.dat"), "B\r\n2\r\nA\r\n1\r\n");
        OtherCopyBetweenReadAndReplace::code = -1;
        db::platform::Calls().lstat = OtherCopyBetweenReadAndReplace::Lstat;
        const int code = ErrorCode([&] { c.run(dir.path("db.dat")); });
        db::platform::Calls() = db::platform::RealCalls();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(OtherCopyBetweenReadAndReplace::code, 32) << "the other copy got in";
        EXPECT_EQ(ReadBytes(dir.path("db.dat")), c.after);
    }
}

// Two copies add at the same time, each trying again when it finds the file
// held. Every contact of both must be in the file at the end, sorted.
TEST(Locking, TwoCopiesAddingAtOnceLoseNothing) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, "");
    constexpr int kEach = 25;
    auto addAll = [&](const char* prefix) {
        for (int i = 0; i < kEach; ++i) {
            const Contact contact{prefix + std::to_string(100 + i), "1"};
            for (;;) {
                const int code = ErrorCode([&] { db::AddContact(Bound(path), contact); });
                if (code == 0) break;
                if (code != 32) return false;
                sched_yield();
            }
        }
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(addAll("child ") ? 0 : 1);
    const bool parentOk = addAll("parent ");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(parentOk);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<Contact> contacts = db::ReadAllContacts(path).ToVector();
    ASSERT_EQ(contacts.size(), 2u * kEach);
    for (std::size_t i = 1; i < contacts.size(); ++i)
        EXPECT_LE(contacts[i - 1].name, contacts[i].name);
    EXPECT_EQ(contacts.front().name, "child 100");
    EXPECT_EQ(contacts.back().name, "parent 124");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

#endif  // !_WIN32

}  // namespace
