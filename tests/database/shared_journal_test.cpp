// Two users of one machine on one database that may only be rewritten in
// place (a folder nobody but root may write, a file everyone may): user A
// is killed with SIGKILL at a random moment of a delete, then user B reads
// the file and adds a contact, then A opens it again. B must never read a
// torn file (A's journal, in the machine's journal folder, is put back
// first), and B's contact must stay (A's journal, stale by then, must not
// put the old content back over it). The users are forked children of the
// test, run as root, that drop to two unprivileged uids.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <tuple>

#include "database/format/record_parser.h"
#include "database/store/database_io.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"
#include "tests/database/rewrite_database.h"

namespace {

using namespace filetest;
using Clock = std::chrono::steady_clock;

constexpr uid_t kUserA = 61001;
constexpr uid_t kUserB = 61002;
constexpr uid_t kUserC = 61003;
constexpr int kRounds = 60;
constexpr auto kTimeBudget = std::chrono::seconds(12);
const Contact kAddedByB{"Accounts", "555-01-02"};

struct Office {
    TempDir dir;
    std::string path;
    std::string journals;
    std::string before, after;  // A's delete: the old and the new bytes

    Office() {
        EXPECT_EQ(::chmod(dir.root().c_str(), 0755), 0);
        EXPECT_EQ(::mkdir(dir.path("db").c_str(), 0755), 0);
        // Like /var/tmp: every user's, sticky.
        EXPECT_EQ(::mkdir(dir.path("var").c_str(), 0755), 0);
        EXPECT_EQ(::chmod(dir.path("var").c_str(), 01777), 0);
        path = dir.path("db/office.dat");
        journals = dir.path("var/phonebook");
        ContactList list;
        for (int i = 0; i < 2000; ++i) {
            char name[32], phone[32];
            std::snprintf(name, sizeof name, "Staff %05d", i);
            std::snprintf(phone, sizeof phone, "%03d-%02d-%02d", i % 1000, i % 97, i % 89);
            list.push_back({name, phone});
        }
        WriteBytes(path, "", 0666);
        db::RewriteDatabase(path, list);
        before = ReadBytes(path);
        db::DeleteContacts(Bound(path), "Staff 00001");
        after = ReadBytes(path);
    }

    std::vector<Contact> Contacts(const std::string& bytes) const {
        return db::ParseDatabaseBytes(bytes).ToVector();
    }
};

// A's disk: slow to write the database, as a busy disk or a network one is,
// so that the kills land inside the copy into the file often enough. The
// database's descriptor is told by its name at the open.
int gDatabaseFd = -1;

void WriteTheDatabaseSlowly() {
    auto& calls = db::platform::Calls();
    calls.open = [](const char* p, int f, mode_t m) {
        const int fd = db::platform::RealCalls().open(p, f, m);
        if (std::string_view(p).ends_with("/office.dat")) gDatabaseFd = fd;
        return fd;
    };
    calls.pwrite = [](int fd, const void* b, size_t s, off_t o) -> ssize_t {
        if (fd == gDatabaseFd) {
            const timespec pause{0, 3 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
            // Never more than a page at once, so that a kill can cut a copy.
            s = std::min<size_t>(s, 4096);
        }
        return db::platform::RealCalls().pwrite(fd, b, s, o);
    };
}

void BecomeUser(uid_t user, const Office& office) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(120);
    ::setenv("PHONEBOOK_JOURNAL_FOLDER", office.journals.c_str(), 1);
}

// Runs `action` as `user` in a child; its exit code.
template <typename Action>
int AsUser(uid_t user, const Office& office, Action action) {
    const pid_t child = ::fork();
    if (child == 0) {
        BecomeUser(user, office);
        ::_exit(action());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// B's read: 0 the old content, 1 the new, 2 anything else (a torn file);
// then B's add.
int BReadsAndAdds(const Office& office) {
    std::vector<Contact> found;
    if (ErrorCode([&] { found = db::ReadAllContacts(office.path).ToVector(); }) != 0) return 10;
    const int verdict = found == office.Contacts(office.before)  ? 0
                        : found == office.Contacts(office.after) ? 1
                                                                 : 2;
    if (ErrorCode([&] { db::AddContact(Bound(office.path), kAddedByB); }) != 0) return 11;
    return verdict;
}

std::vector<Contact> Sorted(std::vector<Contact> contacts) {
    std::sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) {
        return std::tie(a.name, a.phone) < std::tie(b.name, b.phone);
    });
    return contacts;
}

std::vector<Contact> With(std::vector<Contact> contacts, const Contact& added) {
    contacts.push_back(added);
    return Sorted(contacts);
}

TEST(SharedJournal, AStaleJournalNeverUndoesAnotherUsersChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become two users";
    Office office;
    // How long A's delete takes, for the moments of the kills.
    const auto started = Clock::now();
    ASSERT_EQ(
        AsUser(kUserA, office,
               [&] {
                   WriteBytes(office.path, office.before, 0666);
                   WriteTheDatabaseSlowly();
                   return ErrorCode([&] { db::DeleteContacts(Bound(office.path), "Staff 00001"); });
               }),
        0);
    const auto operation =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    WriteBytes(office.path, office.before, 0666);
    ASSERT_EQ(ReadBytes(office.path), office.before);

    std::mt19937 random(20261225);
    std::uniform_int_distribution<long> moment(0, operation.count() * 3 / 2);
    int kills = 0, tornLeft = 0, tornRead = 0, journalLeft = 0, kept = 0;
    std::size_t lost = 0;
    const auto start = Clock::now();
    for (int round = 0; round < kRounds && Clock::now() - start < kTimeBudget; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteBytes(office.path, office.before, 0666);
        const pid_t a = ::fork();
        if (a == 0) {
            BecomeUser(kUserA, office);
            WriteTheDatabaseSlowly();
            ::_exit(ErrorCode([&] { db::DeleteContacts(Bound(office.path), "Staff 00001"); }));
        }
        const long wait = moment(random);
        const timespec pause{wait / 1000000, (wait % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(a, SIGKILL);
        int status = 0;
        ::waitpid(a, &status, 0);
        if (!WIFSIGNALED(status)) continue;  // it finished first
        ++kills;
        const std::string left = ReadBytes(office.path);
        if (left != office.before && left != office.after) ++tornLeft;
        if (!FolderEntries(office.journals).empty()) ++journalLeft;

        const int read = AsUser(kUserB, office, [&] { return BReadsAndAdds(office); });
        ASSERT_LT(read, 10) << "B could not read or add";
        if (read == 2) ++tornRead;
        ASSERT_EQ(AsUser(kUserA, office,
                         [&] { return ErrorCode([&] { db::ReadAllContacts(office.path); }); }),
                  0);
        const std::vector<Contact> final = Sorted(office.Contacts(ReadBytes(office.path)));
        const bool withB = std::find(final.begin(), final.end(), kAddedByB) != final.end();
        if (withB)
            ++kept;
        else
            ++lost;
        EXPECT_TRUE(final == With(office.Contacts(office.before), kAddedByB) ||
                    final == With(office.Contacts(office.after), kAddedByB))
            << "neither A's old nor A's new contacts with B's";
        // Settled or stale, nothing of the change stays.
        EXPECT_EQ(FolderEntries(office.journals), std::vector<std::string>{});
    }
    std::printf(
        "two users: %d kills of A in %.1f s (one delete %.1f ms), %d left a torn file, %d a "
        "journal; B read a torn file %d times; B's contact kept %d times, lost %zu times\n",
        kills, std::chrono::duration<double>(Clock::now() - start).count(),
        static_cast<double>(operation.count()) / 1000, tornLeft, journalLeft, tornRead, kept, lost);
    EXPECT_EQ(tornRead, 0);
    EXPECT_EQ(lost, 0u);
    EXPECT_GT(tornLeft, 0) << "no kill left a torn file";
}

// A journal that another user put in the folder under his name counts only
// where he could have written the database himself: C, who may only read,
// cannot make A's reading put content of his choosing into the file.
TEST(SharedJournal, AJournalOfAUserWhoMayNotWriteTheFileIsNotApplied) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
    Office office;
    // A torn state and its journal, from a kill of A.
    std::string journal, journalName, torn;
    for (int attempt = 0; attempt < 2000 && torn.empty(); ++attempt) {
        WriteBytes(office.path, office.before, 0666);
        const pid_t a = ::fork();
        if (a == 0) {
            BecomeUser(kUserA, office);
            FailingCalls calls(attempt + 1);
            calls.DieInstead();
            ::_exit(ErrorCode([&] { db::DeleteContacts(Bound(office.path), "Staff 00001"); }));
        }
        int status = 0;
        ::waitpid(a, &status, 0);
        const std::string left = ReadBytes(office.path);
        const auto names = FolderEntries(office.journals);
        if (left != office.before && left != office.after && names.size() == 1) {
            torn = left;
            journalName = names.front();
            journal = ReadBytes(office.journals + "/" + journalName);
        }
        for (const std::string& name : names) ::unlink((office.journals + "/" + name).c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    }
    ASSERT_FALSE(torn.empty()) << "no stop left a torn file";
    // The file is A's to write; C may read it and plants A's journal as his.
    ASSERT_EQ(::chown(office.path.c_str(), kUserA, kUserA), 0);
    ASSERT_EQ(::chmod(office.path.c_str(), 0644), 0);
    WriteBytes(office.path, torn, 0644);
    const std::string planted = office.journals + "/" +
                                journalName.substr(0, journalName.find('-') + 1) +
                                std::to_string(kUserC) + ".journal";
    ASSERT_EQ(AsUser(kUserC, office,
                     [&] {
                         WriteBytes(planted, journal, 0644);
                         return 0;
                     }),
              0);
    ASSERT_EQ(AsUser(kUserA, office,
                     [&] { return ErrorCode([&] { db::ReadAllContacts(office.path); }); }),
              0);
    EXPECT_EQ(ReadBytes(office.path), torn) << "C's journal was put back";
    // The same journal as A's own is put back.
    ASSERT_EQ(AsUser(kUserA, office,
                     [&] {
                         WriteBytes(office.journals + "/" + journalName, journal, 0600);
                         return ErrorCode([&] { db::ReadAllContacts(office.path); });
                     }),
              0);
    EXPECT_EQ(ReadBytes(office.path), office.before);
}

}  // namespace
