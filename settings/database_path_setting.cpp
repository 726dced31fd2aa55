#include "settings/database_path_setting.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>

#include "settings/file_name_bytes.h"
#include "settings/settings_store.h"

namespace settings {
namespace {

const QString kValueName = QStringLiteral("Path");

}  // namespace

std::string ReadDatabasePath() {
#ifdef Q_OS_WIN
    // QSettings reads binary data as text and shows a value without type as
    // no value: the registry says what the value really is.
    switch (RegistryKindOf(kValueName)) {
        case RegistryKind::Absent:
            return kDefaultDatabasePath;
        case RegistryKind::Empty:
            return "";
        case RegistryKind::String:
            break;
        case RegistryKind::Other:
            throw SettingsError("Invalid data type for 'Path'");
    }
#endif
    const QVariant value = ReadStoredValue(kValueName);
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
    if (FileNameBytes(text) != path) ThrowSetFailed(kValueName);
    WriteStoredValue(kValueName, text);
}

}  // namespace settings
