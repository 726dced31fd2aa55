// main() for the settings tests: a QCoreApplication, and the configuration
// and home folders pointed at a temporary folder before QSettings first
// looks at them, so the user's own settings are never read or written. On
// Windows the value lives in a registry key of the test program's own,
// removed at the end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "settings/settings_store.h"
#endif

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid() || !QDir(root.path()).mkpath("config") ||
        !QDir(root.path()).mkpath("home")) {
        std::fprintf(stderr, "cannot make a temporary configuration folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    qputenv("HOME", QFile::encodeName(root.filePath("home")));
#ifdef _WIN32
    settings::SetRegistryKeyForTests(L"Software\\Quilmaro-test-" +
                                     std::to_wstring(::GetCurrentProcessId()));
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef _WIN32
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::RegistryKey().c_str());
#endif
    return result;
}
