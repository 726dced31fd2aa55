/*
 * Reads the soft limit afresh at each call; a failing query counts as no limit.
 */
#include <sys/resource.h>

#include "database/platform/file_size_limit.h"

namespace db {

std::optional<std::uint64_t> FileSizeLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace db
