// main() for the settings tests: a QCoreApplication, and the configuration
// and home folders pointed at a temporary folder before QSettings first
// looks at them, so the user's own settings are never read or written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid() || !QDir(root.path()).mkpath("config") ||
        !QDir(root.path()).mkpath("home")) {
        std::fprintf(stderr, "cannot make a temporary configuration folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    qputenv("HOME", QFile::encodeName(root.filePath("home")));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
