// The store every remembered value lives in, and the failures of reading
// and writing it.
//
// On Windows it is the registry key HKEY_CURRENT_USER\Software\Quilmaro;
// elsewhere the same key path in the per-user INI file that QSettings keeps
// in the configuration folder ($XDG_CONFIG_HOME/Software/Quilmaro.conf).
// The store is opened anew for every read and write and no copy is held in
// memory, so several running copies of the program always see the value
// last written.
#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace settings {

// Raised with the texts the program has always shown for settings failures,
// the value's name in place of Path: "Invalid data type for 'Path'",
// "Failed to get data for 'Path'", "Failed to create key ",
// "Failed to set data for 'Path'".
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the store lives: the INI file's path, or on Windows the registry
// key's. The store need not exist yet.
QString StoreFileName();

// The stored value, invalid when there is none. A store that exists but
// cannot be read raises "Failed to get data for '<name>'".
QVariant ReadStoredValue(const QString& name);

// Stores the value, replacing any earlier one; RemoveStoredValue takes it
// away. A store that cannot be made ready raises "Failed to create key ",
// a value that cannot be written "Failed to set data for '<name>'"; either
// way the store keeps what it held.
void WriteStoredValue(const QString& name, const QVariant& value);
void RemoveStoredValue(const QString& name);

// "Failed to set data for '<name>'", for callers that refuse a value before
// they store it.
[[noreturn]] void ThrowSetFailed(const QString& name);

}  // namespace settings
