// The path of the database in use, remembered between runs as the value
// Path of the program's store (settings_store.h).
#pragma once

#include <string>

#include "settings/settings_store.h"

namespace settings {

// The default when nothing is stored; never written.
inline constexpr const char* kDefaultDatabasePath = "C:\\";

// The stored path as the file system's bytes, or "C:\" when none is stored.
std::string ReadDatabasePath();

// Stores the path (file system bytes), replacing any earlier value.
void WriteDatabasePath(const std::string& path);

}  // namespace settings
