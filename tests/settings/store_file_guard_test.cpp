// The settings file cannot hang or stall the program: a FIFO at its place is
// refused at once (QSettings would wait in its open for ever), the locks a
// killed writer left cost no wait, and its new files do not stay.
#include "settings/store_file_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <chrono>
#include <functional>

#include "settings/database_path_setting.h"
#include "settings/settings_store.h"
#include "tests/settings/settings_error_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using settingstest::ErrorOf;

// Worked out from the environment instead of asking the settings code, so a store that moved
// elsewhere would fail these tests.
QString KeyFolder() {
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/Software";
}
QString StoreFile() {
    return KeyFolder() + "/Quilmaro.conf";
}

// The key folder is made before each test because the FIFO and the locks are put into it directly,
// without a write that would create it.
class StoreFileGuard : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(KeyFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(KeyFolder()));
    }
    void TearDown() override { QDir(KeyFolder()).removeRecursively(); }
};

// Runs `action` in a child that the alarm ends after `seconds`: a hang
// fails the test instead of holding it. The child's exit code, or 200 when
// it was ended.
int WithinSeconds(unsigned seconds, const std::function<int()>& action) {
    // The action runs in a copy of the process, so its exit code is all that comes back: variables
    // it sets and expectations it fails stay in the child.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(action());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The alarm's signal kills the child, so WIFEXITED is false and 200 is returned. Actions must
    // return other codes; the one here uses 0 to 4.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

double SecondsOf(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(StoreFileGuard, AFifoAtTheFilesPlaceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(StoreFile()).constData(), 0600), 0);
    // The codes tell the failures apart: 1 means reading raised nothing, 2 the wrong text, 3 the
    // wrong outcome of writing, 4 the wrong file name in the error.
    const int code = WithinSeconds(5, [] {
        bool named = false;
        try {
            settings::ReadDatabasePath();
            return 1;
        } catch (const settings::StoreNotAFileError& error) {
            if (std::string(error.what()) != "Failed to get data for 'Path'") return 2;
            named = error.fileName() == StoreFile();
        }
        if (ErrorOf([] { settings::WriteDatabasePath("/x.dat"); }) != "Failed to create key ")
            return 3;
        return named ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << "200: hung in the open";
    EXPECT_TRUE(QFileInfo(StoreFile()).exists()) << "the FIFO is the user's to remove";
}

// A lock as QLockFile writes it: process, program, machine.
void WriteLock(const QString& path, qint64 pid) {
    QFile lock(path);
    ASSERT_TRUE(lock.open(QFile::WriteOnly | QFile::Truncate));
    // The machine name must be this one's, since a process number says something about a running
    // writer only on the machine it belongs to.
    lock.write(QByteArray::number(pid) + "\nProject1\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
}

// Makes the file look `seconds` old.
void Age(const QString& path, int seconds) {
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    // utimes takes the access time first and the modification time second; both are set to the
    // same past moment.
    times[1] = times[0];
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// The number of a process that has ended. Waiting for it matters: until then it would remain as a
// zombie, and its number would still look in use.
qint64 DeadProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(StoreFileGuard, LocksOfKilledWritersCostNoWait) {
    const QString lock = StoreFile() + ".lock";
    const QString rmlock = lock + ".rmlock";
    const struct {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"the lock of a process that no longer runs", [&] { WriteLock(lock, DeadProcess()); }},
        {"a lock left empty",
         [&] {
             WriteLock(lock, DeadProcess());
             // Emptied, the lock no longer names a process, so only its age can show that it is
             // dead. Ageing comes last because resizing renews the modification time.
             QFile(lock).resize(0);
             Age(lock, 10);
         }},
        {"a lock and an empty lock of its taking over",
         [&] {
             WriteLock(lock, DeadProcess());
             QFile empty(rmlock);
             ASSERT_TRUE(empty.open(QFile::WriteOnly));
             empty.close();
             Age(rmlock, 10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a stored value that differs from the one written later, so a write that
        // did nothing would show.
        settings::WriteDatabasePath("/before.dat");
        c.leave();
        const double seconds = SecondsOf([] { settings::WriteDatabasePath("/after.dat"); });
        EXPECT_LT(seconds, 5.0) << "waited for the lock to grow stale";
        EXPECT_EQ(settings::ReadDatabasePath(), "/after.dat");
        // Both locks must be gone, not merely ignored, and the next case then starts without them.
        EXPECT_FALSE(QFileInfo::exists(lock));
        EXPECT_FALSE(QFileInfo::exists(rmlock));
    }
}

TEST_F(StoreFileGuard, ALiveWritersLockIsLeftToIt) {
    settings::WriteDatabasePath("/before.dat");
    const QString lock = StoreFile() + ".lock";
    // The lock names this very process, which is running, so it must not be taken for a leftover.
    QLockFile live(lock);
    ASSERT_TRUE(live.tryLock(0));
    // The same name is removed in the next test, where no lock is held; here the live lock alone
    // must protect it.
    const QString left = StoreFile() + ".aB3xYz";
    QFile(left).open(QFile::WriteOnly);
    // Called directly, so the clearing is tested without a write that competes for the held lock.
    settings::ClearDeadWritersLeftovers(StoreFile());
    EXPECT_TRUE(QFileInfo::exists(lock));
    EXPECT_TRUE(QFileInfo::exists(left)) << "perhaps the live writer's new file";
    live.unlock();
}

TEST_F(StoreFileGuard, NewFilesOfKilledWritersGoWithTheNextWrite) {
    settings::WriteDatabasePath("/before.dat");
    const QString left = StoreFile() + ".aB3xYz";
    // Both names begin with the store's file name and hold the same content, so only the ending
    // can tell them apart.
    const QString other = StoreFile() + ".notes";
    for (const QString& name : {left, other}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QFile::WriteOnly));
        file.write("[General]\nPath=/left.dat\n");
    }
    settings::WriteDatabasePath("/after.dat");
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(other)) << "not one of the store's new files";
    // The list is sorted by name and includes hidden files, so a lock or another new file left
    // behind would fail this too.
    EXPECT_EQ(QDir(KeyFolder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Quilmaro.conf", "Quilmaro.conf.notes"}));
    // The leftover held a valid path, /left.dat, which must not have found its way into the store.
    EXPECT_EQ(settings::ReadDatabasePath(), "/after.dat");
}

}  // namespace
