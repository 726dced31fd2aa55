#include "database/directory.h"
#include "database/sort.h"

namespace db {

void SortDatabaseFile(const DatabaseFile& file) {
    Directory directory;
    directory.Bind(file.path());
    directory.Sort();
}

}  // namespace db
