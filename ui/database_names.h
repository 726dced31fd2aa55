// The database in use named for the user: its path as the file system's
// bytes turned into characters, and its file name alone for headings.
#pragma once

#include <QFileInfo>
#include <QString>

#include "database/database_file.h"
#include "settings/file_name_bytes.h"

namespace ui {

inline QString DatabasePath(const db::DatabaseFile& database) {
    return settings::FileNameFromBytes(database.path());
}

// The same, empty while no database is bound.
inline QString BoundDatabasePath(const db::DatabaseFile& database) {
    return database.bound() ? DatabasePath(database) : QString();
}

inline QString DatabaseFileName(const db::DatabaseFile& database) {
    return QFileInfo(DatabasePath(database)).fileName();
}

}  // namespace ui
