/*
 * Lends out the bound path by reference, so a later Bind changes it.
 */
#include "database/store/database_file.h"

#include "database/platform/io_error.h"

namespace db {

const std::string& DatabaseFile::path() const {
    if (!path_) throw IoError(kFileNotBound);
    return *path_;
}

}  // namespace db
