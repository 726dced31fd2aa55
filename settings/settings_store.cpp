#include "settings/settings_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <optional>

#include "settings/store_file_guard.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace settings {
namespace {

#ifdef Q_OS_WIN
std::wstring& Key() {
    static std::wstring key = L"Software\\Quilmaro";
    return key;
}
#endif

#ifndef Q_OS_WIN
// The INI file in the user's configuration folder, named like the registry
// key: <folder>/Software/Quilmaro.conf. The folder is the one QSettings
// uses for its own INI files (XDG_CONFIG_HOME, or what QSettings::setPath
// chose), only the suffix differs from its default. The QSettings asked
// reads its own default file (Quilmaro.ini), never this one: this one is
// looked at before anything opens it.
QString StorePath() {
    const QString iniPath = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                      QStringLiteral("Software"), QStringLiteral("Quilmaro"))
                                .fileName();
    const QFileInfo ini(iniPath);
    return ini.dir().filePath(ini.completeBaseName() + QStringLiteral(".conf"));
}
#endif

std::unique_ptr<QSettings> OpenStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdWString(Key()),
        QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(StorePath(), QSettings::IniFormat);
#endif
}

#ifndef Q_OS_WIN
// Whether the store's file could ever be opened: false when something other
// than a folder stands where its folder or one of the folders above it
// should be, or a folder stands where the file should be.
bool StoreCanExist(const QString& fileName) {
    if (QFileInfo(fileName).isDir()) return false;
    QFileInfo folder(QFileInfo(fileName).absolutePath());
    while (!folder.exists()) {
        const QString parent = folder.absolutePath();
        if (parent == folder.absoluteFilePath()) return true;
        folder = QFileInfo(parent);
    }
    return folder.isDir();
}

// Whether the store's file, if there is one, can be read. A folder on its
// way that may not be searched hides whether there is one at all, and a
// file that may not be opened keeps its value out: either way what is
// stored cannot be told, which is not the same as nothing stored. Asks the
// system itself, so that root, who may read everything, reads.
bool StoreCanBeRead(const QString& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    struct stat status;
    if (::stat(name.constData(), &status) != 0) return errno == ENOENT;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
#endif

[[noreturn]] void ThrowGetFailed(const QString& name) {
    throw SettingsError("Failed to get data for '" + name.toStdString() + "'");
}

// Writes the value, or removes it when there is none.
void Change(const QString& name, const std::optional<QVariant>& value) {
#ifndef Q_OS_WIN
    const QString path = StorePath();
    RefuseSpecialStoreFile(path, "Failed to create key ");
    ClearDeadWritersLeftovers(path);
#endif
    const std::unique_ptr<QSettings> store = OpenStore();
    // isWritable() creates the missing folders and tries the file: whatever
    // keeps the store from being written fails here, before any change.
    if (!store->isWritable()) throw SettingsError("Failed to create key ");
    const QVariant previous = store->value(name);
    if (value) {
        store->setValue(name, *value);
    } else {
        store->remove(name);
    }
    store->sync();
    if (store->status() != QSettings::NoError) {
        // QSettings keeps unwritten changes in a cache that every later
        // QSettings on the same file shares: put the old value back there,
        // or the failed value would be read as if it had been stored.
        if (previous.isValid()) {
            store->setValue(name, previous);
        } else {
            store->remove(name);
        }
        ThrowSetFailed(name);
    }
}

}  // namespace

QString StoreFileName() {
#ifdef Q_OS_WIN
    return OpenStore()->fileName();
#else
    return StorePath();
#endif
}

QVariant ReadStoredValue(const QString& name) {
#ifndef Q_OS_WIN
    RefuseSpecialStoreFile(StorePath(), "Failed to get data for '" + name.toStdString() + "'");
#endif
    const std::unique_ptr<QSettings> store = OpenStore();
#ifndef Q_OS_WIN
    if (!StoreCanExist(store->fileName()) || !StoreCanBeRead(store->fileName())) {
        ThrowGetFailed(name);
    }
#endif
    const QVariant value = store->value(name);
    // A file that exists but cannot be read or parsed.
    if (store->status() != QSettings::NoError) ThrowGetFailed(name);
    return value;
}

void WriteStoredValue(const QString& name, const QVariant& value) {
    Change(name, value);
}

void RemoveStoredValue(const QString& name) {
    Change(name, std::nullopt);
}

void ThrowSetFailed(const QString& name) {
    throw SettingsError("Failed to set data for '" + name.toStdString() + "'");
}

#ifdef Q_OS_WIN
RegistryKind RegistryKindOf(const QString& name) {
    HKEY key = nullptr;
    const LSTATUS opened =
        ::RegOpenKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, KEY_QUERY_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return RegistryKind::Absent;
    if (opened != ERROR_SUCCESS) ThrowGetFailed(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    const std::wstring valueName = name.toStdWString();
    const LSTATUS queried =
        ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
    ::RegCloseKey(key);
    if (queried == ERROR_FILE_NOT_FOUND) return RegistryKind::Absent;
    if (queried != ERROR_SUCCESS) ThrowGetFailed(name);
    if (size == 0) return RegistryKind::Empty;
    return type == REG_SZ || type == REG_EXPAND_SZ ? RegistryKind::String : RegistryKind::Other;
}

const std::wstring& RegistryKey() {
    return Key();
}

void SetRegistryKeyForTests(const std::wstring& key) {
    Key() = key;
}
#endif

}  // namespace settings
