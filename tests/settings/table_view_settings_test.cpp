/*
 * Exercises the stored table view settings (font, grid lines, alternating rows, column widths and
 * order) against a real store file on disk. Some tests write through the setters and read back,
 * others plant a file by hand with WriteStore and check which values the readers accept. The last
 * two make the store unopenable or unwritable and compare the error text. The fixture removes the
 * store's folder before each test, so none depends on what another left behind.
 */
#include "settings/table_view_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <csignal>
#include <string>

#include "settings/database_path_setting.h"
#include "tests/settings/settings_error_text.h"

namespace {

using namespace settings;

// Looked up on each call. With the variable unset this gives "/Software", which the check in SetUp
// is there to stop.
QString KeyFolder() {
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/Software";
}
QString StoreFile() {
    return KeyFolder() + "/Quilmaro.conf";
}

// A store as another program or a hand edit left it; each write later than
// the one before, so that QSettings sees it changed.
void WriteStore(const QByteArray& content) {
    // Shared by all tests of the process, so the times keep rising across them. Steps of two
    // seconds differ even where a file system keeps whole seconds.
    static QDateTime stamp = QDateTime::currentDateTime();
    stamp = stamp.addSecs(2);
    ASSERT_TRUE(QDir().mkpath(KeyFolder()));
    QFile file(StoreFile());
    ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
    ASSERT_EQ(file.write(content), content.size());
    // Must come before the time is set: bytes still buffered would go out on closing and put the
    // current time back on the file.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
}

using settingstest::ErrorOf;

class TableViewSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to stand before the removals: a folder outside the temporary one could be the user's
        // own settings. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(KeyFolder().startsWith(QDir::tempPath())) << KeyFolder().toStdString();
        // Takes away a plain file of that name; the next line handles a folder, with all that is
        // in it.
        QFile::remove(KeyFolder());
        QDir(KeyFolder()).removeRecursively();
    }
};

TEST_F(TableViewSettingsTest, NothingStoredReadsAsNothing) {
    EXPECT_EQ(ReadTableFont(), std::nullopt);
    EXPECT_EQ(ReadGridLines(), std::nullopt);
    EXPECT_EQ(ReadAlternatingRows(), std::nullopt);
    EXPECT_TRUE(ReadColumnWidths(3).empty());
    EXPECT_TRUE(ReadColumnOrder(3).empty());
    EXPECT_FALSE(QFileInfo::exists(KeyFolder())) << "reading creates nothing";
}

// Each value is stored beside the path and leaves the path alone.
TEST_F(TableViewSettingsTest, WrittenValuesComeBackBesideThePath) {
    WriteDatabasePath("/base.dat");
    // The commas are the point: QSettings reads bare commas in an INI value as a list, yet the
    // font must come back as one string.
    const QString font = QStringLiteral("Liberation Serif,14,-1,5,700,1,0,0,0,0,0,0,0,0,0,1");
    WriteTableFont(font);
    WriteGridLines(false);
    WriteAlternatingRows(true);
    WriteColumns({51, 300, 200}, {0, 2, 1});
    EXPECT_EQ(ReadTableFont(), font);
    // An empty optional does not equal false, so this tells a stored false from nothing stored.
    EXPECT_EQ(ReadGridLines(), false);
    EXPECT_EQ(ReadAlternatingRows(), true);
    EXPECT_EQ(ReadColumnWidths(3), (std::vector<int>{51, 300, 200}));
    EXPECT_EQ(ReadColumnOrder(3), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(ReadDatabasePath(), "/base.dat");

    WriteGridLines(true);
    EXPECT_EQ(ReadGridLines(), true);
    ForgetColumns();
    EXPECT_TRUE(ReadColumnWidths(3).empty());
    EXPECT_TRUE(ReadColumnOrder(3).empty());
    EXPECT_EQ(ReadTableFont(), font);
    EXPECT_EQ(ReadDatabasePath(), "/base.dat");
}

// What this program would not have written is taken for nothing stored.
TEST_F(TableViewSettingsTest, ValuesThatWereNotWrittenHereAreIgnored) {
    struct Case {
        const char* what;
        QByteArray store;
        bool fontRead;
        bool widthsRead;
        bool orderRead;
    };
    // For three columns, widths need exactly three positive numbers that fit an int, and an order
    // must name each of 0, 1 and 2 once: "0,1,1" lacks 2, and "0,1,3" goes past the last index. A
    // key left out of the store also counts as not read.
    const Case cases[] = {
        {"as written", "Font=Arial\nColumnWidths=\"5,6,7\"\nColumnOrder=\"0,2,1\"\n", true, true,
         true},
        {"lists without quotes", "ColumnWidths=5, 6, 7\nColumnOrder=0,1,2\n", false, true, true},
        {"a number as font", "Font=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x5)\n", false, false, false},
        {"bytes as font", "Font=@ByteArray(Arial)\n", false, false, false},
        {"too few widths", "ColumnWidths=\"5,6\"\n", false, false, false},
        {"a zero width", "ColumnWidths=\"0,6,7\"\n", false, false, false},
        {"a negative width", "ColumnWidths=\"5,-6,7\"\n", false, false, false},
        {"a word as width", "ColumnWidths=\"5,x,7\"\n", false, false, false},
        {"a huge width", "ColumnWidths=\"5,6,99999999999\"\n", false, false, false},
        {"a column twice", "ColumnOrder=\"0,1,1\"\n", false, false, false},
        {"a column too many", "ColumnOrder=\"0,1,3\"\n", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two flags get spellings that must be refused in each case, whatever the other values
        // are.
        WriteStore("[General]\n" + c.store + "GridLines=yes\nAlternatingRows=1\n");
        EXPECT_EQ(ReadTableFont().has_value(), c.fontRead);
        // All or nothing: "5,6" must give an empty list, not the two widths it holds.
        EXPECT_EQ(ReadColumnWidths(3).size(), c.widthsRead ? 3u : 0u);
        EXPECT_EQ(ReadColumnOrder(3).size(), c.orderRead ? 3u : 0u);
        EXPECT_EQ(ReadGridLines(), std::nullopt);
        EXPECT_EQ(ReadAlternatingRows(), std::nullopt);
    }
}

TEST_F(TableViewSettingsTest, StoreThatCannotBeOpenedIsReportedWithTheValuesName) {
    // A folder in the place of the store file cannot be opened as a file, even by root, whom file
    // permissions would not stop.
    ASSERT_TRUE(QDir().mkpath(StoreFile()));
    EXPECT_EQ(ErrorOf([] { ReadTableFont(); }), "Failed to get data for 'Font'");
    EXPECT_EQ(ErrorOf([] { ReadColumnWidths(3); }), "Failed to get data for 'ColumnWidths'");
    EXPECT_EQ(ErrorOf([] { WriteTableFont(QStringLiteral("Arial")); }), "Failed to create key ");
    EXPECT_EQ(ErrorOf([] { WriteGridLines(true); }), "Failed to create key ");
    EXPECT_EQ(ErrorOf([] { ForgetColumns(); }), "Failed to create key ");
}

TEST_F(TableViewSettingsTest, FailedWriteKeepsThePreviousFont) {
    WriteTableFont(QStringLiteral("Arial"));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default the signal for exceeding the file size limit ends the process; ignored, it lets
    // the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    // Eight bytes do not even hold the "[General]" line. The hard limit stays as it was, so the
    // soft one may be raised again without privileges.
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The text is kept and compared after the limit is lifted, so that the test's own output to a
    // file is not cut short.
    const std::string error = ErrorOf([] { WriteTableFont(QStringLiteral("Liberation Serif")); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(error, "Failed to set data for 'Font'");
    EXPECT_EQ(ReadTableFont(), QStringLiteral("Arial"));
}

}  // namespace
