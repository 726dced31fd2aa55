#include "settings/database_path_setting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

#include "settings/file_name_bytes.h"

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

const QString kValueName = QStringLiteral("Path");

#ifdef Q_OS_WIN
std::wstring& Key() {
    static std::wstring key = L"Software\\Quilmaro";
    return key;
}
#endif

// Opened anew for every read and write, so several running copies of the
// program always see the value last written.
std::unique_ptr<QSettings> OpenStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdWString(Key()),
        QSettings::NativeFormat);
#else
    // The INI file in the user's configuration folder, named like the
    // registry key: <folder>/Software/Quilmaro.conf. The folder is the one
    // QSettings uses for its own INI files (XDG_CONFIG_HOME, or what
    // QSettings::setPath chose), only the suffix differs from its default.
    const QString iniPath = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                      QStringLiteral("Software"), QStringLiteral("Quilmaro"))
                                .fileName();
    const QFileInfo ini(iniPath);
    return std::make_unique<QSettings>(
        ini.dir().filePath(ini.completeBaseName() + QStringLiteral(".conf")), QSettings::IniFormat);
#endif
}

#ifdef Q_OS_WIN
// What the registry itself says of the value, before QSettings reads it:
// QSettings reads binary data as text and shows a value without type as no
// value, so neither would be noticed as the wrong type.
enum class StoredValue { Absent, Empty, String };

StoredValue CheckStoredValue() {
    HKEY key = nullptr;
    const LSTATUS opened =
        ::RegOpenKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, KEY_QUERY_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return StoredValue::Absent;
    if (opened != ERROR_SUCCESS) throw SettingsError("Failed to get data for 'Path'");
    DWORD type = REG_NONE;
    DWORD size = 0;
    const LSTATUS queried = ::RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &size);
    ::RegCloseKey(key);
    if (queried == ERROR_FILE_NOT_FOUND) return StoredValue::Absent;
    if (queried != ERROR_SUCCESS) throw SettingsError("Failed to get data for 'Path'");
    // Empty data are the empty path, whatever their type.
    if (size == 0) return StoredValue::Empty;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw SettingsError("Invalid data type for 'Path'");
    return StoredValue::String;
}
#else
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

}  // namespace

#ifdef Q_OS_WIN
const std::wstring& RegistryKey() {
    return Key();
}
void SetRegistryKeyForTests(const std::wstring& key) {
    Key() = key;
}
#endif

std::string ReadDatabasePath() {
    const std::unique_ptr<QSettings> store = OpenStore();
#ifdef Q_OS_WIN
    switch (CheckStoredValue()) {
        case StoredValue::Absent:
            return kDefaultDatabasePath;
        case StoredValue::Empty:
            return "";
        case StoredValue::String:
            break;
    }
#else
    if (!StoreCanExist(store->fileName()) || !StoreCanBeRead(store->fileName())) {
        throw SettingsError("Failed to get data for 'Path'");
    }
#endif
    const QVariant value = store->value(kValueName);
    // A file that exists but cannot be read or parsed.
    if (store->status() != QSettings::NoError) {
        throw SettingsError("Failed to get data for 'Path'");
    }
    if (!value.isValid()) return kDefaultDatabasePath;
    // Only a string is a path: numbers, lists and byte arrays are not.
    if (value.typeId() != QMetaType::QString) {
        throw SettingsError("Invalid data type for 'Path'");
    }
    QString path = value.toString();
    // As with the registry's strings, the path ends at a zero character.
    const qsizetype zero = path.indexOf(QChar(0));
    if (zero >= 0) path.truncate(zero);
    return FileNameBytes(path);
}

void WriteDatabasePath(const std::string& path) {
    const QString text = FileNameFromBytes(path);
    // A path whose bytes the store's text cannot carry unchanged (not valid
    // in the file system's encoding) would come back as another path.
    if (FileNameBytes(text) != path) throw SettingsError("Failed to set data for 'Path'");
    const std::unique_ptr<QSettings> store = OpenStore();
    // isWritable() creates the missing folders and tries the file: whatever
    // keeps the store from being written fails here, before any change.
    if (!store->isWritable()) throw SettingsError("Failed to create key ");
    const QVariant previous = store->value(kValueName);
    store->setValue(kValueName, text);
    store->sync();
    if (store->status() != QSettings::NoError) {
        // QSettings keeps unwritten changes in a cache that every later
        // QSettings on the same file shares: put the old value back there,
        // or the failed path would be read as if it had been stored.
        if (previous.isValid()) {
            store->setValue(kValueName, previous);
        } else {
            store->remove(kValueName);
        }
        throw SettingsError("Failed to set data for 'Path'");
    }
}

}  // namespace settings
