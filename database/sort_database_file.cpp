#include "database/directory.h"
#include "database/sort.h"

namespace db {

void SortDatabaseFile(const DatabaseFile& file, std::string* replaced) {
    Directory directory;
    directory.Bind(file.path());
    directory.Sort(replaced);
}

}  // namespace db
