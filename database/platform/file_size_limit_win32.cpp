#include "database/platform/file_size_limit.h"

namespace db {

// Windows sets no file size limit for a process; its code 223 always means
// the file system's own.
std::optional<std::uint64_t> FileSizeLimit() {
    return {};
}

}  // namespace db
