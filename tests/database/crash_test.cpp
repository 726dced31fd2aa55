// Crash safety shown the hard way: a child process adds and deletes contacts
// without pause and is killed with SIGKILL at a random moment, a few hundred
// times. After each kill the next opening must find the database holding
// exactly the contacts before or after the operation that was under way,
// and after the next operation no new file and no journal may be left.
//
// Two paths: the safe replacement (new file renamed over the old one), and
// rewriting in place through the rollback journal, in a folder the child may
// not write (as root the children become nobody; otherwise the folder is
// made read-only).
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
#include <thread>

#include "crash_operations.h"
#include "database/store/database_io.h"
#include "file_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// Every round forks twice, and a fork copies the page tables of all the
// memory AddressSanitizer keeps back from reuse (256 MB by default): a
// small quarantine keeps the forks, and so the rounds, quick. ASAN_OPTIONS
// still has the last word.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4";
}
#endif

namespace {

using namespace filetest;
using namespace crashtest;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr int kKills = 300;
// A slow machine stops here, with fewer kills, rather than hold up CI.
constexpr auto kTimeBudget = std::chrono::seconds(25);
constexpr int kFewestKills = 100;

// How the children are kept from writing the database's folder.
struct Writers {
    bool dropToNobody = false;
    std::string stateFolder;
};

void BecomeTestUser(const Writers& writers) {
    if (writers.dropToNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(120);
    ::setenv("XDG_STATE_HOME", writers.stateFolder.c_str(), 1);
    ::setenv("PHONEBOOK_JOURNAL_FOLDER", (writers.stateFolder + "/phonebook").c_str(), 1);
}

// The writer: operations from `first` on, each reported through `report`
// once it has returned.
[[noreturn]] void Writer(const Writers& writers, const std::string& path, long first, int report) {
    BecomeTestUser(writers);
    for (long i = first;; ++i) {
        const int code = ErrorCode([&] { Run(i, path); });
        if (code != 0) ::_exit(100);
        if (::write(report, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(101);
    }
}

// The checker, the next opening and the next operation: exit code 0 or 1
// when the file held state `done` or `done` + 1 (and the next operation
// was then made), 2 when it held neither; `lost` gets the contacts of state
// `done` the file had lost.
int Check(const Writers& writers, const std::string& path, long done,
          const std::vector<Contact>& before, const std::vector<Contact>& after,
          std::size_t& lost) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 3;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        BecomeTestUser(writers);
        std::vector<Contact> found;
        if (ErrorCode([&] { found = db::ReadAllContacts(path).ToVector(); }) != 0) ::_exit(4);
        int verdict = 2;
        std::size_t missing = 0;
        if (found == before)
            verdict = 0;
        else if (found == after)
            verdict = 1;
        else
            missing = Lost(before, found);
        (void)!::write(pipeEnds[1], &missing, sizeof missing);
        if (verdict != 2 && ErrorCode([&] { Run(done + verdict + 1, path); }) != 0) ::_exit(5);
        ::_exit(verdict);
    }
    ::close(pipeEnds[1]);
    lost = 0;
    (void)!::read(pipeEnds[0], &lost, sizeof lost);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 6;
}

struct Figures {
    int kills = 0;
    int midOperation = 0;  // the file held neither state when killed
    int journalsLeft = 0;  // a journal was there when killed
    int newFilesLeft = 0;  // a new file was beside the database when killed
    int putBack = 0;       // the file held the new content, the journal brought the old back
    std::size_t lost = 0;
    std::size_t leftAfterNext = 0;  // new files and journals after the next operation
    double seconds = 0;
    double operationSeconds = 0;  // one add or delete, as measured
};

Figures KillRepeatedly(const Writers& writers, const TempDir& dir, const std::string& folder,
                       const std::string& path) {
    Figures figures;
    std::mt19937 random(20261222);
    const auto start = Clock::now();
    const std::string journals = writers.stateFolder + "/phonebook";
    const auto leftBeside = [&] { return dir.Entries(folder).size() - 1; };
    const auto journalsThere = [&] { return dir.Entries(journals.substr(dir.root().size() + 1)); };

    // How long one operation takes here, so that kills spread over it.
    double operationSeconds = 0.01;
    long done = 0;
    for (; figures.kills < kKills && Clock::now() - start < kTimeBudget; ++figures.kills) {
        int report[2];
        if (::pipe(report) != 0) ADD_FAILURE() << "pipe";
        const auto forked = Clock::now();
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(report[0]);
            Writer(writers, path, done + 1, report[1]);
        }
        ::close(report[1]);
        std::uniform_real_distribution<double> delay(0, 3 * operationSeconds);
        std::this_thread::sleep_for(std::chrono::duration<double>(0.002 + delay(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        long reported = done, value;
        int count = 0;
        while (::read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            reported = value;
            ++count;
        }
        ::close(report[0]);
        if (count > 0) {
            const double seconds = std::chrono::duration<double>(Clock::now() - forked).count();
            operationSeconds = 0.8 * operationSeconds + 0.2 * (seconds / (count + 1));
        }
        done = reported;
        const std::vector<Contact> before = State(done), after = State(done + 1);

        const std::string bytes = ReadBytes(path);
        const bool heldNew = bytes == Written(after);
        if (bytes != Written(before) && !heldNew) ++figures.midOperation;
        if (!journalsThere().empty()) ++figures.journalsLeft;
        if (leftBeside() != 0) ++figures.newFilesLeft;

        std::size_t lost = 0;
        const int verdict = Check(writers, path, done, before, after, lost);
        figures.lost += lost;
        if (verdict == 0 && heldNew) ++figures.putBack;
        EXPECT_TRUE(verdict == 0 || verdict == 1)
            << "after operation " << done << " the file holds neither state (" << verdict << "), "
            << lost << " contacts lost";
        if (verdict != 0 && verdict != 1) break;
        done += verdict + 1;  // the state found, and the checker's operation
        figures.leftAfterNext += leftBeside() + journalsThere().size();
        if (verdict == 0) {
            EXPECT_EQ(ReadBytes(path), Written(after));
        }
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.operationSeconds = operationSeconds;
    return figures;
}

void Report(const char* path, const Figures& f) {
    std::printf(
        "[ figures  ] %s: %d kills in %.1f s (an operation %.1f ms), %d mid-operation, %d with a "
        "journal (%d put "
        "back over new content), %d with a new file beside; contacts lost %zu; new files and "
        "journals left after the next operation "
        "%zu\n",
        path, f.kills, f.seconds, f.operationSeconds * 1000, f.midOperation, f.journalsLeft,
        f.putBack, f.newFilesLeft, f.lost, f.leftAfterNext);
}

void ExpectSound(const Figures& f) {
    EXPECT_GE(f.kills, kFewestKills);
    EXPECT_EQ(f.lost, 0u);
    EXPECT_EQ(f.leftAfterNext, 0u);
    EXPECT_GT(f.midOperation + f.journalsLeft + f.newFilesLeft, 0)
        << "no kill landed inside an operation";
}

TEST(Crash, KilledWhileReplacingTheFileLosesNothing) {
    TempDir dir;
    Writers writers;
    writers.dropToNobody = ::geteuid() == 0;
    writers.stateFolder = dir.path("state");
    ASSERT_EQ(::mkdir(writers.stateFolder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.path("db").c_str(), 0755), 0);
    const std::string path = dir.path("db/db.dat");
    WriteBytes(path, Written(State(0)), 0644);
    if (writers.dropToNobody) {
        ASSERT_EQ(::chmod(dir.root().c_str(), 0755), 0);
        for (const char* name : {"state", "db", "db/db.dat"})
            ASSERT_EQ(::chown(dir.path(name).c_str(), kNobody, kNobody), 0);
    }
    const Figures figures = KillRepeatedly(writers, dir, "db", path);
    Report("rename", figures);
    ExpectSound(figures);
    EXPECT_GT(figures.newFilesLeft, 0) << "no kill left a new file to clean up";
}

TEST(Crash, KilledWhileRewritingInPlaceLosesNothing) {
    TempDir dir;
    Writers writers;
    writers.dropToNobody = ::geteuid() == 0;
    writers.stateFolder = dir.path("state");
    ASSERT_EQ(::mkdir(writers.stateFolder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.path("db").c_str(), 0755), 0);
    const std::string path = dir.path("db/db.dat");
    WriteBytes(path, Written(State(0)), 0644);
    if (writers.dropToNobody) {
        // The folder stays root's: nobody may write the file, not the folder.
        ASSERT_EQ(::chmod(dir.root().c_str(), 0755), 0);
        for (const char* name : {"state", "db/db.dat"})
            ASSERT_EQ(::chown(dir.path(name).c_str(), kNobody, kNobody), 0);
    } else {
        ASSERT_EQ(::chmod(dir.path("db").c_str(), 0555), 0);
    }
    const Figures figures = KillRepeatedly(writers, dir, "db", path);
    if (!writers.dropToNobody) ::chmod(dir.path("db").c_str(), 0755);
    Report("in place", figures);
    ExpectSound(figures);
    EXPECT_GT(figures.journalsLeft, 0) << "no kill left a journal to put back";
    EXPECT_EQ(figures.newFilesLeft, 0) << "in place there is no new file";
}

}  // namespace
