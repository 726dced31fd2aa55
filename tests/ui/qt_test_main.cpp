// main() for the GUI tests: one QApplication for the whole run, headless
// unless a platform is chosen, settings kept away from the user's own, and
// every modal dialog answered by the test instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "ui/common/dialogs.h"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "settings/settings_store.h"
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process gets its own settings folder, so tests run in
    // parallel never share a stored path, and the user's own stays untouched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
#ifdef _WIN32
    // The registry is one for all: each test process has a key of its own.
    settings::SetRegistryKeyForTests(L"Software\\Quilmaro-test-" +
                                     std::to_wstring(::GetCurrentProcessId()));
#endif
    QApplication app(argc, argv);
    ui::Dialogs::SetTestMode(true);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef _WIN32
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::RegistryKey().c_str());
#endif
    return result;
}
