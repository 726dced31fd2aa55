// The database in use as the subject of a failed action, so that its error
// box names the file and says what to do next. The main window's own
// events and its command groups' events report their failures with it.
#pragma once

#include "database/store/database_file.h"
#include "ui/common/database_names.h"
#include "ui/common/error_subject.h"

namespace ui {

// Asked after the failure: Open has bound the file it failed on by then.
inline FileSubject DatabaseSubject(const db::DatabaseFile& database) {
    return {FileSubject::Role::Database, BoundDatabasePath(database)};
}

}  // namespace ui
