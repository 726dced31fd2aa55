#include "settings/database_path_setting.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>
#include <string>

#include "settings/settings_store.h"
#include "tests/settings/settings_error_text.h"

namespace {

using settings::ReadDatabasePath;
using settings::SettingsError;
using settings::WriteDatabasePath;

#ifndef _WIN32
QString ConfigFolder() {
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
}
QString KeyFolder() {
    return ConfigFolder() + "/Software";
}
QString StoreFile() {
    return KeyFolder() + "/Quilmaro.conf";
}

QByteArray ReadFile(const QString& name) {
    QFile file(name);
    return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray();
}

// Each file written gets a later modification time than the one before, as
// an edit by another program would, so that QSettings sees the change even
// when the size stays the same.
void WriteFile(const QString& name, const QByteArray& content) {
    static QDateTime stamp = QDateTime::currentDateTime();
    stamp = stamp.addSecs(2);
    QFile file(name);
    ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
    ASSERT_EQ(file.write(content), content.size());
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}
#endif

using settingstest::ErrorOf;

// Every test starts with an empty configuration folder of its own.
class DatabasePathSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        // Never touch a key that is not the test program's own.
        ASSERT_NE(settings::RegistryKey(), L"Software\\Quilmaro");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::RegistryKey().c_str());
#else
        // Never touch a folder that is not the test's temporary one.
        ASSERT_TRUE(ConfigFolder().startsWith(QDir::tempPath())) << ConfigFolder().toStdString();
        QFile::remove(KeyFolder());
        QDir(KeyFolder()).removeRecursively();
#endif
    }
};

#ifdef _WIN32
// How many values the key holds; -1 when there is no key.
long ValuesInKey() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, settings::RegistryKey().c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return -1;
    DWORD values = 0;
    const LSTATUS status = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS ? static_cast<long>(values) : -1;
}
#endif

#ifndef _WIN32
// The store's file is the one the README names, whose name every test here
// works out for itself.
TEST_F(DatabasePathSettingTest, StoreLivesInTheConfigurationFolderAsSoftwareQuilmaro) {
    EXPECT_EQ(settings::StoreFileName(), StoreFile());
    EXPECT_FALSE(QFileInfo::exists(KeyFolder())) << "naming the file creates nothing";
}
#endif

TEST_F(DatabasePathSettingTest, AbsentValueGivesTheDefaultAndWritesNothing) {
    EXPECT_EQ(ReadDatabasePath(), "C:\\");
#ifdef _WIN32
    EXPECT_LE(ValuesInKey(), 0) << "the default is never written";
}
#else
    EXPECT_FALSE(QFileInfo::exists(KeyFolder())) << "reading creates nothing";

    const QByteArray other = "[General]\nOther=1\n";
    ASSERT_TRUE(QDir().mkpath(KeyFolder()));
    WriteFile(StoreFile(), other);
    EXPECT_EQ(ReadDatabasePath(), "C:\\");
    EXPECT_EQ(ReadFile(StoreFile()), other) << "the default is never written";
}
#endif

TEST_F(DatabasePathSettingTest, WrittenPathsComeBackByteForByte) {
    const std::string paths[] = {
        "C:\\",
        "",
        "/home/user/phones.dat",
        "/home/user/\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0/"
        "\xD0\xB1\xD0\xB0\xD0\xB7"
        "\xD0\xB0.dat",  // Справка/база.dat in the file system's UTF-8
        "D:\\Base\\tel.dat",
        "a,b;c=d#e [f] \"g\" 'h'",
        "@Variant(not a variant)",
        "  padded  ",
        "%HOME%/x $HOME/y",
        std::string(4000, 'p'),
    };
    for (const std::string& path : paths) {
        WriteDatabasePath(path);
        EXPECT_EQ(ReadDatabasePath(), path) << path;
    }
#ifdef _WIN32
    EXPECT_EQ(ValuesInKey(), 1) << "the store is the key's value Path";
#else
    EXPECT_TRUE(QFileInfo(StoreFile()).isFile())
        << "the store is the .conf file named like the key";
#endif
}

TEST_F(DatabasePathSettingTest, WritingTwiceLeavesOneValue) {
    WriteDatabasePath("/first.dat");
    WriteDatabasePath("/second.dat");
    WriteDatabasePath("/second.dat");
    EXPECT_EQ(ReadDatabasePath(), "/second.dat");
#ifdef _WIN32
    EXPECT_EQ(ValuesInKey(), 1);
#else
    EXPECT_EQ(ReadFile(StoreFile()).count("Path="), 1) << ReadFile(StoreFile()).toStdString();
#endif
}

#ifndef _WIN32
TEST_F(DatabasePathSettingTest, ReadsStoredValuesAsTheRegistryValueWouldBeRead) {
    struct Case {
        const char* what;
        QByteArray content;
        std::string path;   // when no error
        std::string error;  // the error's text, "" for none
    };
    const Case cases[] = {
        {"empty string", "[General]\nPath=\n", "", ""},
        {"plain", "[General]\nPath=/data/tel.dat\n", "/data/tel.dat", ""},
        {"Cyrillic in the file's UTF-8", "[General]\nPath=/\xD0\xB1.dat\n", "/\xD0\xB1.dat", ""},
        {"zero inside", "[General]\nPath=/ab\\0cd\n", "/ab", ""},
        {"environment references unexpanded", "[General]\nPath=%TEMP%\\\\$HOME\n", "%TEMP%\\$HOME",
         ""},
        {"number", "[General]\nPath=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", "",
         "Invalid data type for 'Path'"},
        {"list", "[General]\nPath=a, b\n", "", "Invalid data type for 'Path'"},
        {"bytes", "[General]\nPath=@ByteArray(/x.dat)\n", "", "Invalid data type for 'Path'"},
        {"unreadable file", "[General\nPath=/x.dat\n=\n", "", "Failed to get data for 'Path'"},
    };
    ASSERT_TRUE(QDir().mkpath(KeyFolder()));
    for (const Case& c : cases) {
        WriteFile(StoreFile(), c.content);
        std::string path;
        EXPECT_EQ(ErrorOf([&] { path = ReadDatabasePath(); }), c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(path, c.path) << c.what;
        }
    }
}

// Faults that also stop root: something other than a folder where a folder
// must be, or a folder where the file must be.
TEST_F(DatabasePathSettingTest, StoreThatCannotBeOpenedIsReportedOnReadAndWrite) {
    struct Case {
        const char* what;
        std::function<void()> breakStore;
        std::function<void()> repair;
    };
    const Case cases[] = {
        {"folder in place of the file", [] { ASSERT_TRUE(QDir().mkpath(StoreFile())); },
         [] { QDir(KeyFolder()).removeRecursively(); }},
        {"file in place of the key folder", [] { WriteFile(KeyFolder(), "x"); },
         [] { QFile::remove(KeyFolder()); }},
        {"file in place of the configuration folder",
         [] {
             ASSERT_TRUE(QDir(ConfigFolder()).removeRecursively());
             WriteFile(ConfigFolder(), "x");
         },
         [] {
             QFile::remove(ConfigFolder());
             QDir().mkpath(ConfigFolder());
         }},
    };
    for (const Case& c : cases) {
        c.breakStore();
        EXPECT_EQ(ErrorOf([] { ReadDatabasePath(); }), "Failed to get data for 'Path'") << c.what;
        EXPECT_EQ(ErrorOf([] { WriteDatabasePath("/x.dat"); }), "Failed to create key ") << c.what;
        c.repair();
        EXPECT_EQ(ReadDatabasePath(), "C:\\") << c.what << ": nothing was stored";
    }
}
#endif  // !_WIN32

TEST_F(DatabasePathSettingTest, FailedWriteKeepsThePreviousValue) {
    WriteDatabasePath("/kept.dat");

#ifndef _WIN32
    // A store that takes no more than a few bytes: the write itself fails.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const std::string error = ErrorOf([] { WriteDatabasePath("/a/much/longer/path/new.dat"); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, "Failed to set data for 'Path'");
    EXPECT_EQ(ReadDatabasePath(), "/kept.dat");
#endif

    // Bytes that are no text in the file system's encoding would be stored
    // as another path: refused, and the old value stays.
    EXPECT_EQ(ErrorOf([] { WriteDatabasePath("/\xFF\xFE.dat"); }), "Failed to set data for 'Path'");
    EXPECT_EQ(ReadDatabasePath(), "/kept.dat");
}

#ifndef _WIN32
// What ReadDatabasePath gives to a user who is not root: "value:<path>" or
// "error:<text>". Root reads in a child process that has become nobody;
// anyone else reads here, as themselves.
std::string ReadAsUnprivileged() {
    const auto read = []() -> std::string {
        try {
            return "value:" + ReadDatabasePath();
        } catch (const SettingsError& error) {
            return std::string("error:") + error.what();
        } catch (...) {
            return "another exception";
        }
    };
    if (::geteuid() != 0) return read();
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        ::close(out[0]);
        constexpr uid_t kNobody = 65534;
        std::string result = "cannot become nobody";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
            result = read();
        (void)!::write(out[1], result.data(), result.size());
        ::_exit(0);  // nothing of the parent's is cleaned up twice
    }
    ::close(out[1]);
    std::string result;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

void SetMode(const QString& name, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode), 0) << name.toStdString();
}

// Opens a folder to every user for a while; its own mode comes back after.
class OpenFolder {
public:
    explicit OpenFolder(const QString& name) : name_(QFile::encodeName(name)) {
        struct stat status;
        if (::stat(name_.constData(), &status) == 0) mode_ = status.st_mode & 07777;
        (void)::chmod(name_.constData(), 0755);
    }
    ~OpenFolder() { (void)::chmod(name_.constData(), mode_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

private:
    QByteArray name_;
    mode_t mode_ = 0700;
};

// A store the user may not get into is no store without a value: what is
// stored cannot be told, and the default would silently take its place.
// Root gets into every folder, so the reads run as a user who is not root.
TEST_F(DatabasePathSettingTest, StoreTheUserMayNotReadIsReported) {
    struct Case {
        const char* what;
        mode_t folderMode;
        bool file;
        mode_t fileMode;
        std::string result;
    };
    const std::string failed = "error:Failed to get data for 'Path'";
    const Case cases[] = {
        // First: shows that the reader gets to the store at all.
        {"readable store", 0755, true, 0644, "value:/x.dat"},
        {"folder that may not be searched", 0000, true, 0644, failed},
        {"folder that may not be searched, no file seen", 0000, false, 0, failed},
        {"folder that may be listed, not searched", 0755 & ~0111, true, 0644, failed},
        {"file that may not be read", 0755, true, 0000, failed},
        // Searching is all reading a file by its name needs.
        {"folder that may be searched, not listed", 0711, true, 0644, "value:/x.dat"},
    };
    // The test's own folders above the store must let the reader through.
    const OpenFolder top(QFileInfo(ConfigFolder()).absolutePath());
    const OpenFolder config(ConfigFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(KeyFolder()));
        if (c.file) {
            WriteFile(StoreFile(), "[General]\nPath=/x.dat\n");
            SetMode(StoreFile(), c.fileMode);
        }
        SetMode(KeyFolder(), c.folderMode);
        const bool denied =
            ::access(QFile::encodeName(StoreFile()).constData(), F_OK) != 0 && errno == EACCES;
        const std::string result = ReadAsUnprivileged();
        SetMode(KeyFolder(), 0755);
        QFile::remove(StoreFile());
        if (::geteuid() != 0 && c.folderMode == 0 && !denied)
            GTEST_SKIP() << "this user gets into folders without permission";
        if (&c == &cases[0] && result != c.result)
            GTEST_SKIP() << "a user who is not root cannot reach the configuration folder here: "
                         << result;
        EXPECT_EQ(result, c.result);
    }
}
#endif  // !_WIN32

}  // namespace
