/*
 * Sorts the file through a Directory local to the call.
 */
#include "database/sort_database_file.h"

#include "database/directory.h"

namespace db {

void SortDatabaseFile(const DatabaseFile& file, std::string* replaced) {
    Directory directory;
    directory.Bind(file.path());
    // Sort takes no path, so Bind must precede it.
    directory.Sort(replaced);
}

}  // namespace db
