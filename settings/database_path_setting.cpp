#include "settings/database_path_setting.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>

#include "settings/settings_store.h"

namespace settings {
namespace {

const QString kValueName = QStringLiteral("Path");

}  // namespace

std::string ReadDatabasePath() {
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
    return QFile::encodeName(path).toStdString();
}

void WriteDatabasePath(const std::string& path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QFile::decodeName(bytes);
    // A path whose bytes the store's text cannot carry unchanged (not valid
    // in the file system's encoding) would come back as another path.
    if (QFile::encodeName(text) != bytes) ThrowSetFailed(kValueName);
    WriteStoredValue(kValueName, text);
}

}  // namespace settings
