// A journal folder that cannot be used (a file or a dangling link at its
// place, a folder closed to the user, or a folder, a socket or another
// user's file at the journal's name) stops nothing that needs no journal:
// reading and the safe replacement go on. Only a rewrite in place, which
// needs one, is refused, naming the folder, with the file unchanged.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <functional>

#include "database/platform/journal_error.h"
#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"

namespace {

using namespace filetest;

constexpr uid_t kNobody = 65534;
const std::string kBefore = "B\r\n1\r\nA\r\n2\r\n";
const std::string kAdded = "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n";

// The name a journal of `path` gets, seen as an in-place add removes it.
std::string JournalNameOf(const std::string& path) {
    static std::string removed;
    removed.clear();
    {
        FailingCalls calls(0);
        calls.RefuseNewFiles(EACCES);
        db::platform::Calls().unlink = [](const char* p) {
            if (std::string_view(p).ends_with(".journal")) removed = p;
            return db::platform::RealCalls().unlink(p);
        };
        db::AddContact(Bound(path), {"C", "3"});
    }
    WriteBytes(path, kBefore, 0666);
    return removed.substr(removed.rfind('/') + 1);
}

struct Broken {
    const char* label;
    std::function<void(const std::string& folder, const std::string& journal)> make;
};

std::vector<Broken> Cases() {
    return {
        {"a file at the folder's place",
         [](const std::string& folder, const std::string&) { WriteBytes(folder, "x"); }},
        {"a dangling link at the folder's place",
         [](const std::string& folder, const std::string&) {
             ASSERT_EQ(::symlink((folder + ".gone").c_str(), folder.c_str()), 0);
         }},
        {"a folder at the journal's name",
         [](const std::string& folder, const std::string& journal) {
             ASSERT_TRUE(MakeFolder(folder));
             ASSERT_EQ(::mkdir((folder + "/" + journal).c_str(), 0700), 0);
         }},
        {"a socket at the journal's name",
         [](const std::string& folder, const std::string& journal) {
             ASSERT_TRUE(MakeFolder(folder));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             const std::string name = folder + "/" + journal;
             ASSERT_LT(name.size(), sizeof address.sun_path);
             std::copy(name.begin(), name.end(), address.sun_path);
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
        {"another user's file at the journal's name",
         [](const std::string& folder, const std::string& journal) {
             ASSERT_TRUE(MakeFolder(folder));
             const std::string name = folder + "/" + journal;
             // Root's, to the child that became nobody.
             WriteBytes(name, "not a journal", 0644);
         }},
    };
}

// What a broken folder leaves of reading, rewriting in place and replacing
// (last: it gives the file a new identity, and so its journal a new name).
void ExpectOnlyTheRewriteInPlaceRefused(const std::string& path, const std::string& folder) {
    EXPECT_EQ(db::ReadAllContacts(path), List({{"B", "1"}, {"A", "2"}}));
    {
        // In place: refused, naming the folder, the file as it was.
        FailingCalls calls(0);
        calls.RefuseNewFiles(EACCES);
        try {
            db::AddContact(Bound(path), {"C", "3"});
            ADD_FAILURE() << "written in place without a journal";
        } catch (const db::JournalUnavailable& error) {
            EXPECT_EQ(error.code(), 5);
            EXPECT_EQ(error.folder(), folder);
        }
        EXPECT_EQ(ReadBytes(path), kBefore);
    }
    // The rename path.
    db::AddContact(Bound(path), {"C", "3"});
    EXPECT_EQ(ReadBytes(path), kAdded);
}

// Runs `check` in a child with a journal folder of the test's own (as root,
// the child becomes nobody, for whom root's things are another user's).
void InChild(const TempDir& dir, const std::function<void()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(120);
        ::setenv("XDG_STATE_HOME", dir.path("state").c_str(), 1);
        ::setenv("PHONEBOOK_JOURNAL_FOLDER", dir.path("state/phonebook").c_str(), 1);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The child's uid, which its journals are named after.
uid_t ChildUser() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

TEST(BrokenJournalFolder, StopsOnlyTheWriteThatNeedsAJournal) {
    for (const Broken& c : Cases()) {
        SCOPED_TRACE(c.label);
        if (::geteuid() != 0 && std::string_view(c.label).starts_with("another user's")) continue;
        TempDir dir;
        ASSERT_EQ(::chmod(dir.root().c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(dir.path("state").c_str(), 0777), 0);
        ASSERT_EQ(::chmod(dir.path("state").c_str(), 0777), 0);
        const std::string path = dir.path("db.dat");
        WriteBytes(path, kBefore, 0666);
        std::string journal = JournalNameOf(path);
        ASSERT_FALSE(journal.empty());
        journal =
            journal.substr(0, journal.find('-') + 1) + std::to_string(ChildUser()) + ".journal";
        const std::string folder = dir.path("state/phonebook");
        c.make(folder, journal);
        // Every user's, as the journal folder is.
        struct stat status;
        if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        }
        InChild(dir, [&] { ExpectOnlyTheRewriteInPlaceRefused(path, folder); });
    }
}

// A folder closed to the user (mode 000), which root would still enter.
TEST(BrokenJournalFolder, AFolderClosedToTheUserStopsOnlyTheWriteThatNeedsAJournal) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.root().c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(dir.path("state").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.path("state").c_str(), 0777), 0);
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kBefore, 0666);
    const std::string folder = dir.path("state/phonebook");
    ASSERT_EQ(::mkdir(folder.c_str(), 0000), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0000), 0);
    InChild(dir, [&] { ExpectOnlyTheRewriteInPlaceRefused(path, folder); });
    ::chmod(folder.c_str(), 0700);
}

}  // namespace
