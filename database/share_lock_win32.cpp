// On Windows the file server itself keeps the sharing modes and byte-range
// locks that the file layer opens the database with, across every client,
// so no lock file is made there.
#include "database/share_lock.h"

namespace db::platform {

ShareLock::ShareLock(const std::string&, Where) {}

ShareLock::~ShareLock() = default;

std::string ShareLock::LockPathOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + ".lock";
}

}  // namespace db::platform
