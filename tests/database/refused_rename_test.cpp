// A database that may be written but not replaced: the rename of the new
// file over it is refused (another user's file in a sticky folder gives
// EPERM, a file that is a mount of its own EBUSY, EXDEV, EACCES). The new
// file goes and the database is rewritten in place, through the journal.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

TEST(RenameRefused, TheFileIsRewrittenWhereItStands) {
    for (int error : {EPERM, EBUSY, EXDEV, EACCES}) {
        for (const WritingOperation& op : WritingOperations()) {
            if (!op.replaces) continue;  // appending renames nothing
            SCOPED_TRACE(std::string(op.label) + ", rename refused with errno " +
                         std::to_string(error));
            TempDir dir;
            const std::string path = dir.path("db.dat");
            WriteBytes(path, kUnsorted, 0640);
            struct stat before, after;
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const std::size_t descriptors = OpenDescriptors();
            int code;
            {
                FailingCalls refused(0);
                refused.RefuseRenames(error);
                code = ErrorCode([&] { op.run(Bound(path)); });
            }
            EXPECT_EQ(code, 0);
            EXPECT_EQ(ReadBytes(path), op.after);
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
            EXPECT_EQ(after.st_mode & 07777, 0640u);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
            EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
            EXPECT_EQ(OpenDescriptors(), descriptors);
            EXPECT_EQ(ErrorCode([&] { db::platform::OpenForAppending(path); }), 0) << "still held";
        }
    }
}

// Only those refusals fall back, and only for a file that is there.
TEST(RenameRefused, OtherFailuresAreReportedAsBefore) {
    const struct {
        const char* label;
        bool exists;
        int error;
        int code;
    } cases[] = {
        {"rename fails otherwise", true, EIO, 1117},
        {"no room for the name", true, ENOSPC, 112},
        {"a new file cannot be written in place", false, EBUSY, 170},
        {"a new file in a sticky folder", false, EPERM, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        if (c.exists) WriteBytes(path, kUnsorted, 0640);
        int code;
        {
            FailingCalls refused(0);
            refused.RefuseRenames(c.error);
            code = ErrorCode([&] { db::RewriteDatabase(path, List({{"C", "3"}})); });
        }
        EXPECT_EQ(code, c.code);
        if (c.exists) {
            EXPECT_EQ(ReadBytes(path), kUnsorted);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
        } else {
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
        }
    }
}

constexpr uid_t kNobody = 65534;

// Runs `action` in a child process that has become nobody, with its own
// state folder; returns its exit code, 255 when it could not become nobody.
int AsNobody(const std::string& stateFolder, int (*action)(const std::string&),
             const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::setenv("XDG_STATE_HOME", stateFolder.c_str(), 1);
        ::setenv("PHONEBOOK_JOURNAL_FOLDER", (stateFolder + "/phonebook").c_str(), 1);
        ::_exit(action(path));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

// The real refusal: another user's database in a shared sticky folder such
// as the system's temporary folder. Made real as root, written by nobody.
TEST(RenameRefused, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.root().c_str(), 0755), 0);
    const std::string shared = dir.path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string state = dir.path("state");
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::chown(state.c_str(), kNobody, kNobody), 0);
    const std::string path = shared + "/db.dat";
    WriteBytes(path, kUnsorted, 0666);  // root's, writable by all
    struct stat before, after;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // The refusal itself, so that the test shows what it says.
    EXPECT_EQ(AsNobody(
                  state,
                  [](const std::string& p) {
                      const std::string other = p + ".new";
                      WriteBytes(other, "X\r\n9\r\n");
                      const int refused = ::rename(other.c_str(), p.c_str()) != 0 ? errno : 0;
                      ::unlink(other.c_str());
                      return refused;
                  },
                  path),
              EPERM);
    EXPECT_EQ(AsNobody(
                  state,
                  [](const std::string& p) {
                      const int added = ErrorCode([&] { db::AddContact(Bound(p), {"C", "3"}); });
                      if (added != 0) return added % 250 + 1;
                      return ErrorCode([&] { db::DeleteContacts(Bound(p), "B"); }) % 250;
                  },
                  path),
              0);
    EXPECT_EQ(ReadBytes(path), "A\r\n2\r\nC\r\n3\r\n");
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u) << "still root's";
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(dir.Entries("shared"), std::vector<std::string>{"db.dat"});
    EXPECT_EQ(dir.Entries("state/phonebook"), std::vector<std::string>{}) << "a journal is left";
}

// The other real refusal: a database that is a single-file bind mount, as a
// container is given one. Made real as root, in a mount namespace of the
// child's own, so that no mount is seen outside it or outlives it.
TEST(RenameRefused, ABindMountedFileIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
    TempDir dir;
    const std::string outside = dir.path("outside.dat");  // the file on its own file system
    const std::string mounted = dir.path("db.dat");       // where the container sees it
    WriteBytes(outside, kUnsorted, 0640);
    WriteBytes(mounted, "under the mount\r\n", 0640);
    constexpr int kNoMount = 200;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(outside.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(kNoMount);
        // The refusal itself, so that the test shows what it says.
        const std::string other = dir.path("other.dat");
        WriteBytes(other, "X\r\n9\r\n");
        const int refused = ::rename(other.c_str(), mounted.c_str()) != 0 ? errno : 0;
        ::unlink(other.c_str());
        if (refused != EBUSY) ::_exit(1);
        const int added = ErrorCode([&] { db::AddContact(Bound(mounted), {"C", "3"}); });
        const int deleted = ErrorCode([&] { db::DeleteContacts(Bound(mounted), "B"); });
        if (added != 0 || deleted != 0) {
            std::fprintf(stderr, "add: %d, delete: %d\n", added, deleted);
            ::_exit(2);
        }
        ::_exit(dir.Entries() == std::vector<std::string>{"db.dat", "outside.dat"} ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoMount) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused with EBUSY, 2: failed, 3: files left";
    EXPECT_EQ(ReadBytes(outside), "A\r\n2\r\nC\r\n3\r\n");
    EXPECT_EQ(ReadBytes(mounted), "under the mount\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"db.dat", "outside.dat"}));
    EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{}) << "a journal is left";
}

}  // namespace
