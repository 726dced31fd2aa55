// The rollback journal of a database rewritten in place: a process stopped
// dead before any one of its system calls (the file layer's call table ends
// it there, nothing cleaned up) must leave the database so that its next
// opening finds the old content or the new one, and no journal or new file
// stays behind after the next operation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <tuple>
#include <utility>

#include "database/format/record_parser.h"
#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/contact_reader.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;

// Each test starts and ends with an empty state folder: a journal one test
// leaves on purpose must not count in the next.
class Journal : public ::testing::Test {
protected:
    void SetUp() override { ClearStateFolder(); }
    void TearDown() override { ClearStateFolder(); }

    static void ClearStateFolder() {
        const std::string folder = std::string(std::getenv("XDG_STATE_HOME")) + "/phonebook/";
        for (const std::string& name : StateFolderEntries()) ::unlink((folder + name).c_str());
    }
};

const std::string kBefore = "B\r\n1\r\nA\r\n2\r\nD\r\n4\r\n";

struct JournalCase {
    const char* label;
    std::function<void(const std::string&)> run;
    std::string after;
    int refuseNewFiles = 0;  // errno of making a file in the database's folder
    int refuseRenames = 0;   // errno of the rename over the database
};

std::vector<JournalCase> Cases() {
    const auto add = [](const std::string& p) { db::AddContact(Bound(p), {"C", "3"}); };
    const auto remove = [](const std::string& p) { db::DeleteContacts(Bound(p), "B"); };
    const std::string added = "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\nD\r\n4\r\n";
    const std::string removed = "A\r\n2\r\nD\r\n4\r\n";
    return {
        {"add, no new file in the folder", add, added, EACCES, 0},
        {"delete, no new file in the folder", remove, removed, EPERM, 0},
        {"rewrite on a read-only folder",
         [](const std::string& p) {
             db::RewriteDatabase(p, List({{"Z", "9"}}));
         },
         "Z\r\n9\r\n", EROFS, 0},
        {"add, rename refused as for a mounted file", add, added, 0, EBUSY},
        {"delete, rename refused in a sticky folder", remove, removed, 0, EPERM},
        {"add through the rename", add, added, 0, 0},
        {"delete through the rename", remove, removed, 0, 0},
    };
}

// What a child left when it was stopped before its n-th call.
struct Stop {
    bool died = false;
    std::string bytes;                  // the database's bytes as left
    std::vector<std::string> journals;  // in the state folder
    char journalState = 0;              // byte 4 of the journal, if there is one
};

Stop StopBeforeCall(long n, const JournalCase& c, const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        FailingCalls calls(n);
        calls.DieInstead();
        calls.RefuseNewFiles(c.refuseNewFiles);
        calls.RefuseRenames(c.refuseRenames);
        const int code = ErrorCode([&] { c.run(path); });
        ::_exit(code == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Stop stop;
    EXPECT_TRUE(WIFEXITED(status));
    stop.died = WIFEXITED(status) && WEXITSTATUS(status) == FailingCalls::kDied;
    if (!stop.died) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the operation failed";
    }
    stop.bytes = ReadBytes(path);
    stop.journals = StateFolderEntries();
    if (stop.journals.size() == 1) {
        const std::string journal = ReadBytes(std::string(std::getenv("XDG_STATE_HOME")) +
                                              "/phonebook/" + stop.journals.front());
        if (journal.size() > 4) stop.journalState = journal[4];
    }
    return stop;
}

TEST_F(Journal, AStopBeforeAnyCallLeavesTheOldOrTheNewContent) {
    for (const JournalCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        const bool inPlace = c.refuseNewFiles != 0 || c.refuseRenames != 0;
        int putBack = 0, dropped = 0, temporariesLeft = 0;
        for (long n = 1;; ++n) {
            ASSERT_LT(n, 1000) << "the operation never completes";
            SCOPED_TRACE("stopped before call " + std::to_string(n));
            WriteBytes(path, kBefore, 0640);
            const Stop stop = StopBeforeCall(n, c, path);
            if (dir.Entries().size() > 1) ++temporariesLeft;
            if (stop.journals.size() == 1) {
                if (stop.journalState == 'C' && stop.bytes != kBefore) ++putBack;
                if (stop.journalState != 'C') ++dropped;
            }
            // The next opening settles what the stop left.
            const std::vector<Contact> read = db::ReadAllContacts(path).ToVector();
            const std::string bytes = ReadBytes(path);
            EXPECT_TRUE(bytes == kBefore || bytes == c.after) << "neither old nor new: " << bytes;
            if (stop.journalState == 'C') {
                EXPECT_EQ(bytes, kBefore) << "not put back";
            }
            EXPECT_EQ(read, db::ParseDatabaseBytes(bytes).ToVector());
            EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
            // The next operation that writes removes the new files of
            // writers that died.
            db::SortDatabaseFile(Bound(path));
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
            if (!stop.died) {
                EXPECT_EQ(bytes, c.after);
                break;
            }
        }
        if (inPlace) {
            EXPECT_GT(putBack, 0) << "no stop left a complete journal to put back";
            EXPECT_GT(dropped, 0) << "no stop left an incomplete journal";
        } else {
            EXPECT_GT(temporariesLeft, 0) << "no stop left a new file behind";
        }
    }
}

// Stops an in-place add at the first call after its journal is complete
// and the database changed, so that only the journal has the old content.
std::string LeaveCompleteJournal(const std::string& path, mode_t mode = 0640) {
    const JournalCase c = Cases().front();
    for (long n = 1; n < 1000; ++n) {
        WriteBytes(path, kBefore, mode);
        const Stop stop = StopBeforeCall(n, c, path);
        if (stop.journalState == 'C' && stop.bytes != kBefore) return stop.journals.front();
        if (!stop.died) break;
    }
    ADD_FAILURE() << "no stop left a complete journal";
    return {};
}

// The journal folder is every user's, each user's journals his own (the
// sticky bit keeps others from removing them); a journal holds contact data
// and is open to no one who may not read the database.
TEST_F(Journal, IsOpenToNoOneMoreThanTheDatabase) {
    const std::string folder = std::string(std::getenv("XDG_STATE_HOME")) + "/phonebook";
    for (const mode_t mode : {0600u, 0640u, 0604u, 0666u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string journal = LeaveCompleteJournal(dir.path("db.dat"), mode);
        EXPECT_EQ(ModeOf(folder), 01777u);
        EXPECT_EQ(ModeOf(folder + "/" + journal), 0600u | (mode & 0044u));
        ClearStateFolder();
    }
}

// Putting the old content back writes the file: a reader needs the
// exclusive lock for it, and reports 32 while another copy holds the file.
TEST_F(Journal, AReaderPutsBackUnderTheExclusiveLockOrReports32) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    LeaveCompleteJournal(path);
    const std::string left = ReadBytes(path);
    {
        LockHolder other(path, false);
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(ErrorCode([&] { db::ReadAllContacts(path); }), 32);
        EXPECT_EQ(ErrorCode([&] { db::ContactReader reader(path); }), 32);
        EXPECT_EQ(ReadBytes(path), left);
        EXPECT_EQ(StateFolderEntries().size(), 1u);
    }
    EXPECT_EQ(db::ReadAllContacts(path), db::ParseDatabaseBytes(kBefore));
    EXPECT_EQ(ReadBytes(path), kBefore);
    EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
}

// The journal belongs to the file it was made for. Once another file has
// taken its name, the old content must not overwrite the newcomer.
TEST_F(Journal, AJournalOfAReplacedFileIsNotApplied) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    LeaveCompleteJournal(path);
    WriteBytes(dir.path("new.dat"), "X\r\n9\r\n", 0640);
    ASSERT_EQ(::rename(dir.path("new.dat").c_str(), path.c_str()), 0);
    EXPECT_EQ(db::ReadAllContacts(path), List({{"X", "9"}}));
    db::AddContact(Bound(path), {"Y", "8"});
    EXPECT_EQ(ReadBytes(path), "X\r\n9\r\nY\r\n8\r\n");
}

// Writing also settles the journal first, and in place a failure to put the
// old content back leaves the journal for the next opening.
TEST_F(Journal, AFailedPutBackIsFinishedByTheNextOpening) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    WriteBytes(path, kBefore, 0640);
    long calls = 0;
    {
        // Counts the calls of a whole in-place add.
        FailingCalls count(0);
        count.RefuseNewFiles(EACCES);
        db::AddContact(Bound(path), {"C", "3"});
        calls = count.calls();
    }
    bool leftJournal = false;
    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("failing from call " + std::to_string(n));
        WriteBytes(path, kBefore, 0640);
        int code;
        {
            FailingCalls failing(n, EIO, true);
            failing.RefuseNewFiles(EACCES);
            code = ErrorCode([&] { db::AddContact(Bound(path), {"C", "3"}); });
        }
        if (!StateFolderEntries().empty()) leftJournal = true;
        // Whatever stayed, the next operation sees the old or the new content.
        db::AddContact(Bound(path), {"E", "5"});
        const std::string bytes = ReadBytes(path);
        if (code == 0)
            EXPECT_EQ(bytes, "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\nD\r\n4\r\nE\r\n5\r\n");
        else
            EXPECT_TRUE(bytes == "A\r\n2\r\nB\r\n1\r\nD\r\n4\r\nE\r\n5\r\n" ||
                        bytes == "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\nD\r\n4\r\nE\r\n5\r\n")
                << bytes;
        EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
    EXPECT_TRUE(leftJournal) << "no failure left a journal behind";
}

// The opening that puts a complete journal back, a reader's or a writer's,
// fails or is stopped dead at each of its calls in turn. Whatever it leaves,
// the journal stays until the old content is back, so the next opening
// finds the old content (or, when the writer got that far, the new one).
TEST_F(Journal, AStopWhilePuttingBackLeavesTheJournalForTheNextOpening) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    const std::string name = LeaveCompleteJournal(path);
    ASSERT_FALSE(name.empty());
    const std::string journal = std::string(std::getenv("XDG_STATE_HOME")) + "/phonebook/" + name;
    const std::string left = ReadBytes(path), journalBytes = ReadBytes(journal);
    ASSERT_NE(left, kBefore);
    const std::string added = "A\r\n2\r\nB\r\n1\r\nD\r\n4\r\nE\r\n5\r\n";
    for (const bool writer : {false, true}) {
        for (const bool die : {false, true}) {
            SCOPED_TRACE(std::string(writer ? "adding" : "reading") +
                         (die ? ", stopped" : ", failing"));
            int failures = 0;
            for (long n = 1;; ++n) {
                ASSERT_LT(n, 1000) << "the opening never completes";
                SCOPED_TRACE("call " + std::to_string(n));
                // The crash as it was left: the file changed in place (so it
                // keeps its identity) and its journal complete.
                WriteBytes(path, left, 0640);
                WriteBytes(journal, journalBytes, 0600);
                const auto open = [&] {
                    FailingCalls calls(n);
                    if (die) calls.DieInstead();
                    calls.RefuseNewFiles(EACCES);  // writes in place too
                    const int code = ErrorCode([&] {
                        if (writer)
                            db::AddContact(Bound(path), {"E", "5"});
                        else if (db::ReadAllContacts(path) != db::ParseDatabaseBytes(kBefore))
                            throw std::logic_error("read what was not put back");
                    });
                    return std::pair{code, !calls.failed().empty()};
                };
                int code = 0;
                bool stopped = false;
                if (die) {
                    const pid_t child = ::fork();
                    if (child == 0) ::_exit(open().first == 0 ? 0 : 1);
                    int status = 0;
                    ::waitpid(child, &status, 0);
                    ASSERT_TRUE(WIFEXITED(status));
                    stopped = WEXITSTATUS(status) == FailingCalls::kDied;
                    code = stopped ? 1 : WEXITSTATUS(status);
                } else {
                    std::tie(code, stopped) = open();
                }
                // The next opening, with nothing failing.
                db::ReadAllContacts(path);
                const std::string bytes = ReadBytes(path);
                // A writer stopped after its new content was synced (before
                // closing the file, say) leaves that content.
                EXPECT_TRUE(bytes == kBefore || (writer && bytes == added))
                    << "neither the old nor the new content: " << bytes;
                EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
                EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
                if (!stopped) {
                    EXPECT_EQ(code, 0);
                    EXPECT_EQ(bytes, writer ? added : kBefore);
                    break;
                }
                ++failures;
            }
            EXPECT_GT(failures, 3) << "the put back was never interrupted";
        }
    }
}

}  // namespace

namespace {

// Nothing of a change stays in the journal folder: a journal of a file
// changed since by someone else is stale and goes with the file's next
// opening, the file left as it is; one of a file gone or replaced, which no
// opening will ever settle, goes with the user's next rewrite in place of
// any file. One of a file still there and unchanged waits for that file.
TEST_F(Journal, NothingOfAChangeIsKeptForEver) {
    const std::string other = "X\r\n9\r\n";
    const struct {
        const char* label;
        std::function<void(const TempDir&, const std::string&)> after;
        bool opened;  // the next opening is of the journal's file
        std::string bytes;
    } cases[] = {
        {"changed since in place by another program",
         [&](const TempDir&, const std::string& p) { WriteBytes(p, other, 0640); }, true, other},
        {"removed", [](const TempDir&, const std::string& p) { ::unlink(p.c_str()); }, false, ""},
        {"replaced by another file",
         [&](const TempDir& dir, const std::string& p) {
             WriteBytes(dir.path("new.dat"), other, 0640);
             ASSERT_EQ(::rename(dir.path("new.dat").c_str(), p.c_str()), 0);
         },
         false, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        ASSERT_FALSE(LeaveCompleteJournal(path).empty());
        c.after(dir, path);
        if (c.opened) {
            EXPECT_EQ(db::ReadAllContacts(path), db::ParseDatabaseBytes(other));
        } else {
            // Another database, rewritten in place.
            const std::string another = dir.path("another.dat");
            WriteBytes(another, kBefore, 0640);
            FailingCalls calls(0);
            calls.RefuseNewFiles(EACCES);
            db::SortDatabaseFile(Bound(another));
        }
        EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
        if (Exists(path)) {
            EXPECT_EQ(ReadBytes(path), c.bytes) << "the file is left as it is";
        }
    }
}

TEST_F(Journal, AJournalOfAnUnchangedFileWaitsForThatFile) {
    TempDir dir;
    const std::string path = dir.path("db.dat");
    ASSERT_FALSE(LeaveCompleteJournal(path).empty());
    const std::string another = dir.path("another.dat");
    WriteBytes(another, kBefore, 0640);
    {
        FailingCalls calls(0);
        calls.RefuseNewFiles(EACCES);
        db::SortDatabaseFile(Bound(another));
    }
    EXPECT_EQ(StateFolderEntries().size(), 1u);
    EXPECT_EQ(db::ReadAllContacts(path), db::ParseDatabaseBytes(kBefore));
    EXPECT_EQ(StateFolderEntries(), std::vector<std::string>{});
}

}  // namespace
