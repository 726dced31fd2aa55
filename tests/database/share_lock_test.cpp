// The lock beside a database on a share, on a local folder made to take it
// (Where::Always): one writer at a time, a lock of a writer that died taken
// over, a live one never, and no lock where the folder is not there, but a
// lock all the same where the folder is there and only seemed missing.
#include "database/platform/share_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "database/platform/io_error.h"
#include "tests/database/failing_calls.h"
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
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A lock as another writer left it: its folder, the owner file when
// `owner` is not empty, made `age` seconds ago.
void LeaveLock(const std::string& database, const std::string& owner, long age) {
    const std::string lock = ShareLock::LockPathOf(database);
    ASSERT_EQ(::mkdir(lock.c_str(), 0777), 0);
    if (!owner.empty()) std::ofstream(lock + "/owner") << owner;
    struct timeval times[2] = {};
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age;
    times[1] = times[0];
    ASSERT_EQ(::utimes(lock.c_str(), times), 0);
}

// The number of a process that has ended.
pid_t DeadProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(ShareLock, OneWriterAtATimeAndNothingLeftAfter) {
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

TEST(ShareLock, LeftLocksTakenOverLiveOnesKept) {
    const std::string self = std::to_string(::getpid());
    const long bound = std::chrono::seconds(ShareLock::kStaleAfter).count();
    struct Case {
        const char* what;
        std::string owner;
        long age;
        int code;
    };
    const Case cases[] = {
        {"this host, process gone",
         "host " + HostName() + "\nprocess " + std::to_string(DeadProcess()) + "\ntoken 1\n", 0, 0},
        {"this host, process alive", "host " + HostName() + "\nprocess " + self + "\ntoken 1\n", 0,
         db::kSharingViolation},
        // A Windows writer under Wine here: its number is not a process
        // of this system, only its age counts.
        {"this host name, a Windows writer",
         "host " + HostName() + "\nprocess " + std::to_string(DeadProcess()) +
             "\nsystem windows\ntoken 1\n",
         0, db::kSharingViolation},
        {"another host, fresh", "host elsewhere\nprocess 1\ntoken 1\n", 0, db::kSharingViolation},
        {"another host, older than the bound", "host elsewhere\nprocess 1\ntoken 1\n", bound + 5,
         0},
        {"owner never written, fresh", "", 0, db::kSharingViolation},
        {"owner never written, a while ago", "", 30, 0},
        {"owner half written, a while ago", "host " + HostName() + "\npro", 30, 0},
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

// Through smbnetfs the lock folder's making, or its owner file's, says "not
// found" for a moment while another client renames in the same folder, and
// the client gives EIO now and then: the writer waits that out and takes
// the lock, rather than going on without one. Only a plain refusal of the
// owner file goes without, as before.
TEST(ShareLock, MomentaryFailuresAreWaitedOutNotGoneWithout) {
    filetest::TempDir dir;
    const std::string database = dir.path("office.dat");
    enum class Fails { Folder, OwnerMade, OwnerWritten };
    static Fails fails;
    static int error;
    static int refusals;
    const struct {
        Fails fails;
        int error;
        int times;
        bool held;
    } cases[] = {
        // Each opening makes three tries, and the opening is tried ten times.
        {Fails::Folder, ENOENT, 1, true},     {Fails::Folder, ENOENT, 5, true},
        {Fails::Folder, ENOENT, 29, true},    {Fails::OwnerMade, ENOENT, 1, true},
        {Fails::OwnerMade, ENOENT, 29, true}, {Fails::OwnerMade, EIO, 1, true},
        {Fails::OwnerMade, EIO, 29, true},    {Fails::OwnerWritten, EIO, 1, true},
        {Fails::OwnerWritten, EIO, 29, true}, {Fails::OwnerMade, EACCES, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fails)) + " " + std::strerror(c.error) +
                     " " + std::to_string(c.times));
        fails = c.fails;
        error = c.error;
        refusals = c.times;
        {
            filetest::CallTable table;
            table.calls().mkdir = [](const char* path, mode_t mode) {
                if (fails == Fails::Folder && refusals > 0) {
                    --refusals;
                    errno = error;
                    return -1;
                }
                return filetest::CallTable::Real().mkdir(path, mode);
            };
            table.calls().open = [](const char* path, int flags, mode_t mode) {
                if (fails == Fails::OwnerMade && (flags & O_CREAT) != 0 && refusals > 0) {
                    --refusals;
                    errno = error;
                    return -1;
                }
                return filetest::CallTable::Real().open(path, flags, mode);
            };
            table.calls().write = [](int fd, const void* bytes, size_t size) -> ssize_t {
                if (fails == Fails::OwnerWritten && refusals > 0) {
                    --refusals;
                    errno = error;
                    return -1;
                }
                return filetest::CallTable::Real().write(fd, bytes, size);
            };
            ShareLock lock(database, Where::Always);
            EXPECT_EQ(lock.held(), c.held);
        }
        EXPECT_TRUE(dir.Entries().empty());
    }
    // A folder that stays "not found" while it is there is reported as a
    // lock held elsewhere, not gone without.
    {
        filetest::CallTable table;
        table.calls().mkdir = [](const char*, mode_t) {
            errno = ENOENT;
            return -1;
        };
        EXPECT_EQ(CodeOfTaking(database), db::kSharingViolation);
    }
}

// A folder whose file system cannot be told for the moment counts as a
// network one, where a lock is taken; one that is not there is left to the
// operation.
TEST(ShareLock, AFileSystemNotToldCountsAsANetworkOne) {
    filetest::TempDir dir;
    const std::string database = dir.path("office.dat");
    static int error;
    for (int e : {EIO, EINTR, ENOENT}) {
        SCOPED_TRACE(std::strerror(e));
        error = e;
        filetest::CallTable table;
        table.calls().statfs = [](const char*, struct statfs*) {
            errno = error;
            return -1;
        };
        ShareLock lock(database);
        EXPECT_EQ(lock.held(), e != ENOENT);
    }
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(ShareLock, NoneWhereNotNeededOrNotPossible) {
    filetest::TempDir dir;
    // A local folder: the system's own locks reach every writer.
    ShareLock local(dir.path("office.dat"));
    EXPECT_FALSE(local.held());
    EXPECT_TRUE(dir.Entries().empty());
    // A missing folder: the operation itself reports it.
    ShareLock missing(dir.path("gone/office.dat"), Where::Always);
    EXPECT_FALSE(missing.held());
}

}  // namespace
