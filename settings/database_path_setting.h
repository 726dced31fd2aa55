// The one value the program remembers between runs: the path of the
// database in use.
//
// On Windows it is the registry value Path of the key
// HKEY_CURRENT_USER\Software\Quilmaro; elsewhere the same key path and value name in the per-user
// INI file that QSettings keeps in the configuration folder
// ($XDG_CONFIG_HOME/Software/Quilmaro.conf). No copy is held in memory.
#pragma once

#include <stdexcept>
#include <string>

namespace settings {

// Raised with the texts the program has always shown for settings failures:
// "Invalid data type for 'Path'", "Failed to get data for 'Path'",
// "Failed to create key ", "Failed to set data for 'Path'".
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The default when nothing is stored; never written.
inline constexpr const char* kDefaultDatabasePath = "C:\\";

// The stored path as the file system's bytes, or "C:\" when none is stored.
std::string ReadDatabasePath();

// Stores the path (file system bytes), replacing any earlier value.
void WriteDatabasePath(const std::string& path);

#ifdef _WIN32
// The key under HKEY_CURRENT_USER that holds the value, "Software\Quilmaro".
// Tests move it to a key of their own, so that test programs running at
// once, and the user's own value, never meet.
const std::wstring& RegistryKey();
void SetRegistryKeyForTests(const std::wstring& key);
#endif

}  // namespace settings
