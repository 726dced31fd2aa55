// The file dialogs of "Открыть" and "Сохранить как": their titles, filters
// and start folders; and the paths the program stores and shows afterwards,
// which on Windows are written as the system writes them, with
// backslashes, whatever form the dialog or the stored setting gave.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "tests/ui/unit1_fixture.h"
#include "ui/common/dialogs.h"
#include "ui/common/file_filters.h"

namespace unit1_test {
namespace {

const QStringList kDatabaseFilters = {QStringLiteral("База данных (*.dat)"),
                                      QStringLiteral("Все файлы (*.*)")};

class FileDialogTest : public MainWindowTest {
protected:
    // The path shown in the "БД" window.
    QString ShownInDatabaseWindow() {
        Choose("N13");
        auto* window = Form().findChild<QWidget*>(QStringLiteral("DatabaseInfo"));
        if (window == nullptr) return {};
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        const QString shown = edit ? edit->text() : QString();
        window->close();
        return shown;
    }

    // `path` as Qt and its dialogs write it: with forward slashes.
    static QString QtForm(const QString& path) { return QDir::fromNativeSeparators(path); }

    // The stored path, the bound one and the one shown are `expected`,
    // which holds no forward slash on Windows.
    void ExpectSystemForm(const QString& expected) {
#ifdef _WIN32
        EXPECT_FALSE(expected.contains(QLatin1Char('/'))) << expected.toStdString();
#endif
        EXPECT_EQ(StoredPath(), expected);
        EXPECT_EQ(settings::FileNameFromBytes(Form().DatabaseFile().path()), expected);
        EXPECT_EQ(ShownInDatabaseWindow(), expected);
    }
};

TEST_F(FileDialogTest, OpenStartsInTheDatabasesFolderWithTheDatabaseFilter) {
    const QString path = UseDatabase(Example());
    Start();
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N3");
    const auto& shown = ui::Dialogs::History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Открыть базу"));
    EXPECT_EQ(shown[0].filters, kDatabaseFilters);
    EXPECT_EQ(shown[0].selectedFilter, QStringLiteral("База данных (*.dat)"));
    EXPECT_EQ(shown[0].initialPath, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

TEST_F(FileDialogTest, SaveAsProposesTheCurrentFileWithTheFittingFilter) {
    struct Case {
        const char* name;
        QString filter;
    };
    const Case cases[] = {{"base.dat", QStringLiteral("База данных (*.dat)")},
                          {"телефоны.txt", QStringLiteral("Все файлы (*.*)")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = UseDatabase(Example(), QString::fromUtf8(c.name));
        Start();
        ui::Dialogs::ClearHistory();
        ui::Dialogs::PrimeFileName(std::nullopt);
        Choose("N5");
        const auto& shown = ui::Dialogs::History();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::Dialogs::Kind::SaveFile);
        EXPECT_EQ(shown[0].caption, QStringLiteral("Сохранить базу как"));
        EXPECT_EQ(shown[0].filters, kDatabaseFilters);
        EXPECT_EQ(shown[0].selectedFilter, c.filter);
        EXPECT_EQ(shown[0].initialPath, path);
    }
}

TEST_F(FileDialogTest, OpenedAndSavedPathsAreStoredAndShownInTheSystemsForm) {
    UseDatabase(Example());
    Start();
    const QString other = PathOf(QStringLiteral("другая.dat"));
    WriteFile(other, DatabaseBytes(Example()));
    ui::Dialogs::PrimeFileName(QtForm(other));
    Choose("N3");
    EXPECT_EQ(Errors(), std::vector<QString>());
    ExpectSystemForm(other);

    const QString copy = PathOf(QStringLiteral("копия.dat"));
    ui::Dialogs::PrimeFileName(QtForm(copy));
    Choose("N5");
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_TRUE(QFileInfo::exists(copy));
    ExpectSystemForm(copy);
}

TEST_F(FileDialogTest, ANewDatabaseIsStoredInTheSystemsForm) {
    UseDatabase(Example());
    Start();
    Choose("N2");
    Form3().findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("новая"));
    // The folder as a user may type it on Windows too, with forward slashes.
    const QString folder = QFileInfo(PathOf(QStringLiteral("новая.dat"))).absolutePath();
    Form3().findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QtForm(folder));
    QTest::mouseClick(Form3().findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    EXPECT_EQ(Errors(), std::vector<QString>());
    const QString created = PathOf(QStringLiteral("новая.dat"));
    EXPECT_TRUE(QFileInfo::exists(created));
    EXPECT_EQ(StoredPath(), created);
#ifdef _WIN32
    EXPECT_FALSE(StoredPath().contains(QLatin1Char('/'))) << StoredPath().toStdString();
#endif
}

TEST_F(FileDialogTest, AStoredPathWithForwardSlashesIsStillRead) {
    const QString path = PathOf(QStringLiteral("base.dat"));
    WriteFile(path, DatabaseBytes(Example()));
    // Written as Qt writes paths, past the program's own conversion.
    settings::WriteDatabasePath(QtForm(path).toUtf8().toStdString());
    Start();
    EXPECT_EQ(Errors(), std::vector<QString>());
    ExpectRows(Example(), 14);
    EXPECT_EQ(settings::FileNameFromBytes(Form().DatabaseFile().path()), path);
    EXPECT_EQ(ShownInDatabaseWindow(), path);
}

}  // namespace
}  // namespace unit1_test
