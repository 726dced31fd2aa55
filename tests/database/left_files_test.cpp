// What a writer stopped dead leaves beside the database, its new file, is
// removed by the next writer; and a file size limit fails the write instead
// of ending the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

TEST(LeftFiles, NewFilesThatNobodyHoldsAreRemovedBeforeAWrite) {
    const std::vector<std::string> left = {".db.dat.0123abcd.tmp", ".db.dat.deadbeef.tmp"};
    // Not new files of this database, or not in the form a writer gives them.
    const std::vector<std::string> others = {
        ".db.dat.tmp",          ".db.dat.0123abcd.tmp.bak", ".other.dat.0123abcd.tmp",
        ".db.dat.0123ABCD.tmp", "db.dat.0123abcd.tmp",      ".db.dat.0123abc.tmp",
    };
    const std::string live = ".db.dat.00000001.tmp";
    for (const WritingOperation& op : WritingOperations()) {
        if (!op.replaces) continue;  // appending makes no new file
        SCOPED_TRACE(op.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        WriteBytes(path, kUnsorted, 0640);
        for (const std::string& name : left) WriteBytes(dir.path(name), "half a database");
        for (const std::string& name : others) WriteBytes(dir.path(name), "something else");
        WriteBytes(dir.path(live), "being written");
        LockHolder writer(dir.path(live), true);  // a live writer's
        ASSERT_TRUE(writer.locked());

        db::ReadAllContacts(path);
        EXPECT_TRUE(Exists(dir.path(left.front()))) << "reading changes nothing";
        EXPECT_EQ(ErrorCode([&] { op.run(Bound(path)); }), 0);
        std::vector<std::string> expected = others;
        expected.push_back("db.dat");
        expected.push_back(live);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.Entries(), expected);
    }
}

// Beyond the file size limit, with SIGXFSZ at its default, the system ends
// the writer in the middle of writing its new file.
TEST(LeftFiles, AWriterEndedByTheFileSizeLimitLeavesNothingForLong) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kUnsorted, 0640);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<Contact> many(2000, Contact{"name", "phone"});
        db::RewriteDatabase(path, ContactList::from(many));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    EXPECT_EQ(ReadBytes(path), kUnsorted);
    EXPECT_EQ(dir.Entries().size(), 2u) << "the ended writer left its new file";
    db::AddContact(Bound(path), {"C", "3"});
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

// The program ignores SIGXFSZ from its start, so the same limit fails the
// write with EFBIG, reported as 223, the database whole.
TEST(FileSizeSignal, IgnoredTheLimitFailsTheWriteWith223) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kUnsorted, 0640);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        db::platform::IgnoreFileSizeSignal();
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<Contact> many(2000, Contact{"name", "phone"});
        const int code = ErrorCode([&] { db::RewriteDatabase(path, ContactList::from(many)); });
        ::_exit(code == 223 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not reported as 223";
    EXPECT_EQ(ReadBytes(path), kUnsorted);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
}

}  // namespace
