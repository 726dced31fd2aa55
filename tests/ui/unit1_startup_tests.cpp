// Start-up: the remembered path is read, the database bound and listed, and
// any failure is shown at once while the window still opens.
#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

using StartupTest = MainWindowTest;

TEST_F(StartupTest, StoredPathIsListedWithHeadingsAndTheBoxesAsTheyOpen) {
    const QString path = UseDatabase(Example());
    Start();
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path));
    EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), NameHeading());
    EXPECT_EQ(Grid()->model()->headerData(2, Qt::Horizontal).toString(), PhoneHeading());
    EXPECT_EQ(Cell(0, 0), QString());
    ExpectRows(Example(), 14);
    EXPECT_EQ(Grid()->RowCount(), 15);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
    EXPECT_EQ(Label("Label6")->text(), QString());
    EXPECT_EQ(Grid()->CurrentColumn(), 1);
    EXPECT_EQ(Grid()->CurrentRow(), 1);
    EXPECT_EQ(Edit("Edit3")->text(), QString());
    EXPECT_EQ(Edit("Edit4")->text(), QString());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(Form2().isVisible());
    EXPECT_FALSE(Form3().isVisible());
    EXPECT_FALSE(Form4().isVisible());
    // Start-up writes nothing.
    EXPECT_EQ(ReadFile(path), DatabaseBytes(Example()));
    EXPECT_EQ(StoredPath(), path);
}

TEST_F(StartupTest, PathWithCyrillicLettersIsTheFileSystemsBytes) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Справочники")));
    const QString path = UseDatabase(Example(), QStringLiteral("Справочники/отдел кадров.dat"));
    Start();
    EXPECT_EQ(Errors(), std::vector<QString>());
    ExpectRows(Example(), 14);
    EXPECT_EQ(Form().DatabaseFile().path(), settings::FileNameBytes(path));
}

// Nothing stored: the default "C:\" names no file here, so one error box,
// then the window with the headings, empty rows and an empty count.
TEST_F(StartupTest, FirstStartShowsOneErrorAndAnEmptyTable) {
    ForgetPath();
#ifdef _WIN32
    // There "C:\" is the root folder of the system's drive, which is no file.
    const QString error = QStringLiteral("File access denied.");
#else
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("C:\\")));
    const QString error = QStringLiteral("File not found.");
#endif
    Start();
    EXPECT_EQ(Errors(), Only(error));
    EXPECT_EQ(ui::Dialogs::History().size(), 1u);
    EXPECT_EQ(Form().DatabaseFile().path(), "C:\\");
    EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), NameHeading());
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), QString());
    EXPECT_TRUE(Form().isVisible());
#ifndef _WIN32
    // The default is never written.
    EXPECT_FALSE(QFileInfo::exists(StoreFile()));
#endif
}

TEST_F(StartupTest, MissingFileIsReportedAndTheWindowOpens) {
    StorePath(PathOf(QStringLiteral("gone.dat")));
    Start();
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), QString());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("gone.dat"))));
}

#ifndef _WIN32
// A setting that cannot be read leaves the database unbound: no headings,
// an empty table, and every file command fails with code 102 until Open
// binds a path.
TEST_F(StartupTest, UnreadableSettingLeavesTheDatabaseUnbound) {
    struct Case {
        const char* what;
        std::string store;  // empty: a folder in the store's place
        QString error;
    };
    const Case cases[] = {
        {"a list", "[General]\nPath=a, b\n", QStringLiteral("Invalid data type for 'Path'")},
        {"a number", "[General]\nPath=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x5)\n",
         QStringLiteral("Invalid data type for 'Path'")},
        {"bytes", "[General]\nPath=@ByteArray(C:\\\\)\n",
         QStringLiteral("Invalid data type for 'Path'")},
        {"a folder", "", QStringLiteral("Failed to get data for 'Path'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Dialogs::ClearHistory();
        if (c.store.empty())
            BreakStore();
        else
            WriteStore(c.store);
        Start();
        EXPECT_EQ(Errors(), Only(c.error));
        EXPECT_FALSE(Form().DatabaseFile().bound());
        EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QString());
        EXPECT_EQ(Grid()->model()->headerData(2, Qt::Horizontal).toString(), QString());
        ExpectRows({}, 14);
        EXPECT_EQ(Label("Label5")->text(), QString());
        EXPECT_TRUE(Form().isVisible());

        ui::Dialogs::ClearHistory();
        Click("BitBtn1");
        Click("BitBtn3");
        Type(Edit("Edit5"), QChar(u'а'));
        Choose("N6");
        ui::Dialogs::PrimeFileName(PathOf(QStringLiteral("copy")));
        Choose("N5");
        const QString unbound = QStringLiteral("I/O error 102.");
        // Save as reads the database before it stores the new path.
        const std::vector<QString> expected(5, unbound);
        EXPECT_EQ(Errors(), expected);
        EXPECT_EQ(Edit("Edit5")->text(), QString());
        EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("copy.dat"))));

        // Open binds a path again and lists it.
        ForgetPath();
        const QString path = PathOf(QStringLiteral("base.dat"));
        WriteFile(path, DatabaseBytes(Example()));
        ui::Dialogs::PrimeFileName(path);
        Choose("N3");
        ExpectRows(Example(), 14);
        EXPECT_EQ(Label("Label5")->text(), Count(4));
        TearDown();
    }
}
#endif  // !_WIN32

}  // namespace
}  // namespace unit1_test
