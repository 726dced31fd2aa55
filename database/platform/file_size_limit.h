// The largest file this process may write, where the system sets one for
// it (on POSIX the RLIMIT_FSIZE of `ulimit -f`): a write past it fails with
// code 223, the same code as a file too large for its file system, and
// only this tells the two apart.
#pragma once

#include <cstdint>
#include <optional>

namespace db {

// The limit in bytes; nothing when the process has none.
std::optional<std::uint64_t> FileSizeLimit();

}  // namespace db
