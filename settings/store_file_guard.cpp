#include "settings/store_file_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace settings {
namespace {

// A live writer writes its process into its lock as soon as it has made
// it; one that stayed empty this long was left by a writer killed at once.
constexpr qint64 kEmptyLockSeconds = 2;

#ifndef Q_OS_WIN
bool ProcessRuns(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
#endif

// Whether the lock file at `path` is a dead writer's.
bool DeadWritersLock(const QString& path) {
    const QFileInfo lock(path);
    if (!lock.exists() || !lock.isFile()) return false;
    qint64 pid = 0;
    QString host, application;
    if (!QLockFile(path).getLockInfo(&pid, &host, &application)) {
        return lock.lastModified().secsTo(QDateTime::currentDateTime()) >= kEmptyLockSeconds;
    }
    // Another machine's process cannot be asked: QSettings' own rule holds.
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return false;
#ifndef Q_OS_WIN
    return !ProcessRuns(pid);
#else
    return false;
#endif
}

// Whether `name` is one of QSettings' new files of the store: the store's
// name, a dot and six letters or digits.
bool IsNewFileOf(const QString& name, const QString& store) {
    if (name.size() != store.size() + 7 || !name.startsWith(store + QLatin1Char('.'))) return false;
    for (qsizetype i = store.size() + 1; i < name.size(); ++i) {
        if (!name[i].isLetterOrNumber() || name[i].unicode() > 127) return false;
    }
    return true;
}

void RemoveNewFilesOf(const QString& fileName) {
    const QFileInfo store(fileName);
    QDir folder = store.absoluteDir();
    const QStringList names = folder.entryList({store.fileName() + QStringLiteral(".??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (IsNewFileOf(name, store.fileName())) folder.remove(name);
    }
}

}  // namespace

void RefuseSpecialStoreFile(const QString& fileName, const std::string& text) {
#ifndef Q_OS_WIN
    struct stat status;
    // stat, not open: looking at a FIFO does not wait.
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0) return;
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return;
    throw StoreNotAFileError(text, fileName);
#else
    (void)fileName;
    (void)text;
#endif
}

void ClearDeadWritersLeftovers(const QString& fileName) {
    const QString lock = fileName + QStringLiteral(".lock");
    const QString rmlock = lock + QStringLiteral(".rmlock");
    for (const QString& path : {rmlock, lock}) {
        if (DeadWritersLock(path)) QFile::remove(path);
    }
    // Under the lock no other writer is between making its new file and
    // renaming it: every new file there is a dead writer's.
    QLockFile held(lock);
    if (held.tryLock(0)) {
        RemoveNewFilesOf(fileName);
        held.unlock();
    }
}

}  // namespace settings
