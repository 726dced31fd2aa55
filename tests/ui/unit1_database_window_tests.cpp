// "БД": the window about the database in use, its figures for a file in and
// not in the written form, its folder, and "Упорядочить" answered each way.
#include <QLineEdit>
#include <QPushButton>

#include "tests/ui/unit1_fixture.h"
#include "ui/common/status_note.h"
#include "ui/windows/database_info_window.h"

namespace unit1_test {
namespace {

// Opens the database window from the main form with the N13 command and compares what it shows
// with bytes the tests wrote themselves. Each test puts a file in place, starts the form, chooses
// the command and reads the labels by object name through the helpers here. File contents are read
// back from disk afterwards, so a figure on screen and the state of the file are checked
// separately. Dialogs are not answered by hand: an answer is primed before the click that asks,
// and the history then tells what was asked.
class DatabaseWindowTest : public MainWindowTest {
protected:
    ui::DatabaseInfoWindow* Window() {
        return Form().findChild<ui::DatabaseInfoWindow*>(QStringLiteral("DatabaseInfo"));
    }
    template <class T>
    T* InWindow(const char* name) {
        T* child = Window()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Value(const char* label) { return InWindow<QLabel>(label)->text(); }

    // The figures as the window shows them, from path to written form.
    std::vector<QString> Figures() {
        std::vector<QString> figures = {InWindow<QLineEdit>("Edit1")->text()};
        for (const char* label :
             {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"})
            figures.push_back(Value(label));
        return figures;
    }

    // The time is taken from the file itself at the moment of the check, so the file must not be
    // written between opening the window and calling this.
    static QString Modified(const QString& path) {
        return QFileInfo(path).lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
};

TEST_F(DatabaseWindowTest, FileInTheWrittenForm) {
    const QString path = UseDatabase(Example());
    Start();
    Choose("N13");
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("БД"));
    const std::size_t size = DatabaseBytes(Example()).size();
    // Each contact takes a name line and a phone line, so four contacts give eight CR LF ends.
    EXPECT_EQ(Figures(), (std::vector<QString>{
                             path,
                             QStringLiteral("%1 байт").arg(size),
                             QStringLiteral("4"),
                             Modified(path),
                             QStringLiteral("CR LF: 8"),
                             QStringLiteral("нет"),
                             QStringLiteral("по именам"),
                             QStringLiteral("как пишет справочник"),
                         }));
    // The path can be selected and copied, not changed.
    auto* edit = InWindow<QLineEdit>("Edit1");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(edit->accessibleName().isEmpty());
    EXPECT_EQ(Errors(), std::vector<QString>());
    // Opening the window must leave the file byte for byte as it was.
    EXPECT_EQ(ReadFile(path), DatabaseBytes(Example()));
}

// LF alone for one record, a mark after the last, out of order: each fact is
// shown, and the file is said not to be in the written form.
TEST_F(DatabaseWindowTest, FileNotInTheWrittenForm) {
    // The 0x1A mark stands after the second contact, with one more line behind it. That line is
    // not read as a contact, yet its bytes count in the size and its CR LF in the line ends: three
    // CR LF and two LF in the whole file.
    const std::string bytes = Bytes(QStringLiteral("Склад\n3-07-15\nБиблиотека\r\n2-15-40")) +
                              "\r\n\x1A" + Bytes(QStringLiteral("Гараж\r\n"));
    const QString path = PathOf(QStringLiteral("base.dat"));
    WriteFile(path, bytes);
    StorePath(path);
    Start();
    Choose("N13");
    // Sorting would swap the two contacts, yet one record is reported out of place, not two.
    EXPECT_EQ(Figures(), (std::vector<QString>{
                             path,
                             QStringLiteral("%1 байт").arg(bytes.size()),
                             QStringLiteral("2"),
                             Modified(path),
                             QStringLiteral("CR LF: 3, LF: 2"),
                             QStringLiteral("есть: 1; что за ним, не читается"),
                             QStringLiteral("не по именам, записей не на месте: 1"),
                             QStringLiteral("не как пишет справочник: первое изменение "
                                            "перепишет его"),
                         }));
    // A CR-only file reads as one contact.
    WriteFile(path, "A\r1\rB\r2\r");
    // Choosing the command again must read the file anew, since it was rewritten under the open
    // window.
    Choose("N13");
    // With no LF in it the whole file is a single line, so it becomes one name with no phone line
    // after it. The four CR are counted as separate ones.
    EXPECT_EQ(Value("Label2"), QStringLiteral("1"));
    EXPECT_EQ(Value("Label4"),
              QStringLiteral("отдельных CR: 4; последняя строка без конца строки"));
    EXPECT_EQ(Value("Label6"), QStringLiteral("по именам; у последней записи нет строки телефона"));
    EXPECT_EQ(ReadFile(path), "A\r1\rB\r2\r") << "looking changes nothing";
}

TEST_F(DatabaseWindowTest, SortIsAskedAndOnlyYesRewrites) {
    // Takes the sorted example in the order 3, 0, 2, 1, so that a correct sort must give exactly
    // Example() again.
    const Rows unsorted = {Example()[3], Example()[0], Example()[2], Example()[1]};
    // The file departs from the written form in two ways, its order and its end mark, and both
    // must survive a refusal and come back on undo.
    const std::string bytes = DatabaseBytes(unsorted) + "\x1A";
    const QString path = PathOf(QStringLiteral("base.dat"));
    WriteFile(path, bytes);
    StorePath(path);
    Start();
    Choose("N13");
    auto* sort = InWindow<QPushButton>("Button2");
    EXPECT_EQ(sort->text(), QStringLiteral("Упорядочить"));

    // Cancel is not among the buttons offered, but it is primed too: an answer other than Yes must
    // leave the file alone.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        // Clearing first makes the history hold just this round's question, so its size must be 1
        // each time.
        ui::Dialogs::ClearHistory();
        ui::Dialogs::PrimeAnswer(answer);
        QTest::mouseClick(sort, Qt::LeftButton);
        ASSERT_EQ(ui::Dialogs::History().size(), 1u);
        const ui::Dialogs::Shown& asked = ui::Dialogs::History().front();
        EXPECT_EQ(asked.kind, ui::Dialogs::Kind::Question);
        EXPECT_EQ(asked.caption, QStringLiteral("Упорядочить"));
        EXPECT_EQ(asked.parent, Window());
        EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default, so pressing Enter without reading does not rewrite the file.
        EXPECT_EQ(asked.defaultButton, QMessageBox::No);
        EXPECT_EQ(ReadFile(path), bytes);
        ExpectRows(unsorted, 14);
    }
    // Nothing was changed, so there is nothing to take back.
    Choose("N25");
    EXPECT_EQ(Find<ui::StatusNote>("StatusNote")->currentMessage(),
              QStringLiteral("Отменять нечего"));
    EXPECT_EQ(ReadFile(path), bytes);

    ui::Dialogs::ClearHistory();
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    QTest::mouseClick(sort, Qt::LeftButton);
    EXPECT_EQ(Errors(), std::vector<QString>());
    // Yes both sorts the contacts and drops the mark, as the expected bytes end without it.
    EXPECT_EQ(ReadFile(path), DatabaseBytes(Example()));
    ExpectRows(Example(), 14);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
    // The window shows the file as it is now, and "Отменить" brings the
    // old bytes back, which the window then shows.
    EXPECT_EQ(Value("Label7"), QStringLiteral("как пишет справочник"));
    EXPECT_EQ(Value("Label5"), QStringLiteral("нет"));
    Choose("N25");
    EXPECT_EQ(Errors(), std::vector<QString>());
    // Undo is compared by bytes, not by contacts, because the mark would not show in the list of
    // rows.
    EXPECT_EQ(ReadFile(path), bytes);
    ExpectRows(unsorted, 14);
    EXPECT_EQ(Value("Label5"), QStringLiteral("есть: 1; что за ним, не читается"));
}

TEST_F(DatabaseWindowTest, SortOfAReadOnlyFileChangesNothing) {
    const Rows unsorted = {Example()[3], Example()[0]};
    const QString path = UseDatabase(unsorted);
    Start();
    Choose("N13");
    // Write permission goes after the window has opened, so reading has succeeded and just the
    // rewrite can fail.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    QTest::mouseClick(InWindow<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_EQ(Errors(), Only(QStringLiteral("File access denied.")));
    // Write permission is given back before the remaining check, as some systems refuse to delete
    // a read-only file.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadFile(path), DatabaseBytes(unsorted));
}

TEST_F(DatabaseWindowTest, OpenFolderHandsTheFoldersAddressToTheDesktop) {
    // The folder must exist before the database is written into it. Its Cyrillic name checks that
    // the path arrives unspoiled.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Справочники")));
    UseDatabase(Example(), QStringLiteral("Справочники/base.dat"));
    Start();
    Choose("N13");
    auto* open = InWindow<QPushButton>("Button1");
    EXPECT_EQ(open->text(), QStringLiteral("Открыть папку"));
    QTest::mouseClick(open, Qt::LeftButton);
    // The request is recorded in the dialog history, and it must name the folder holding the file,
    // not the file.
    ASSERT_EQ(ui::Dialogs::History().size(), 1u);
    EXPECT_EQ(ui::Dialogs::History()[0].kind, ui::Dialogs::Kind::OpenFolder);
    EXPECT_EQ(ui::Dialogs::History()[0].folder, PathOf(QStringLiteral("Справочники")));
}

// A file that cannot be read is reported as reading reports it, and no
// window opens on figures that are not there.
TEST_F(DatabaseWindowTest, FileThatCannotBeReadIsReported) {
    const QString path = UseDatabase(Example());
    Start();
    // The file disappears after the form has started, so the error comes from the window's own
    // reading.
    QFile::remove(path);
    Choose("N13");
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    // The window object exists even after the failure, so the check is that it stays hidden, not
    // that it is absent.
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->isVisible());
}

}  // namespace
}  // namespace unit1_test
