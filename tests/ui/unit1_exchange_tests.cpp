// "Импорт…", "Экспорт…" and "Печать…" of the main window, driven as a user
// drives them: the file dialog answered, the preview and the export
// choices handled through their real widgets, the files checked byte for
// byte.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "database/store/database_io.h"
#include "interchange/contact_export.h"
#include "settings/database_path_setting.h"
#include "settings/file_name_bytes.h"
#include "tests/ui/pdf_reading.h"
#include "tests/ui/unit1_fixture.h"
#include "ui/common/progress_run.h"
#include "ui/common/status_note.h"
#include "ui/program_windows.h"

namespace unit1_test {
namespace {

// What the test does in a window shown through the seam.
using WindowSteps = std::function<void(QDialog&)>;

// A child that isn't found is recorded as a non-fatal failure and null is returned, so the test
// goes on. PrimeWindow, LabelText and ChooseEntry each test for that null.
template <class T>
T* In(QDialog& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs the steps in the window, then presses the named button; the window's
// result is what the button made of it.
void PrimeWindow(WindowSteps steps, const char* button) {
    // The handler runs only when the window is shown, after this function has returned, so the
    // steps and the button's name are captured by value. The name is kept as a bare pointer, so
    // callers must pass a string that outlives the window; they pass literals.
    ui::Dialogs::PrimeWindow([steps, button](QDialog& dialog) {
        steps(dialog);
        QPushButton* press = In<QPushButton>(dialog, button);
        if (press != nullptr) {
            // A click on a disabled button does nothing, so this check names the cause where
            // otherwise only a wrong result would show.
            EXPECT_TRUE(press->isEnabled()) << button;
            QTest::mouseClick(press, Qt::LeftButton);
        }
        // Read after the click: accept(), reject() or done() set the result, and a dialog that
        // none of them has touched reports Rejected.
        return dialog.result();
    });
}

// Chooses the entry of a combo box whose text starts with `text`, by the
// keyboard as a user without a mouse does.
void ChooseEntry(QComboBox* box, const QString& text) {
    // An ASSERT leaves only this helper, not the test that called it: the steps after the call
    // still run, with the box at its old entry.
    ASSERT_NE(box, nullptr);
    // A prefix is enough, so callers needn't repeat a whole entry such as "CSV, Windows-1251" with
    // whatever follows it. If several entries start with the text, the first is taken.
    const int wanted = box->findText(text, Qt::MatchStartsWith);
    ASSERT_GE(wanted, 0) << text.toStdString();
    // Each key press moves one entry, so going from entry 0 to entry 2 also selects entry 1 on the
    // way, and the window reacts to that choice too. The loops end only because every press moves
    // the current index.
    box->setFocus();
    while (box->currentIndex() < wanted) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > wanted) QTest::keyClick(box, Qt::Key_Up);
}

// Joins the first two columns of each row as "name | phone", top to bottom. A contact without a
// number keeps the separator, as in "Склад | ", so an empty phone can be told from a missing
// column.
QStringList PreviewRows(QDialog& dialog) {
    QStringList rows;
    QTableWidget* table = In<QTableWidget>(dialog, "PreviewTable");
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 0)->text() + QStringLiteral(" | ") + table->item(r, 1)->text();
    return rows;
}

// A missing label gives an empty text besides the failure In() records, so a comparison with the
// expected text fails as well instead of dereferencing null.
QString LabelText(QDialog& dialog, const char* name) {
    QLabel* label = In<QLabel>(dialog, name);
    return label ? label->text() : QString();
}

// Every box, table, check box and radio button carries a Russian name for
// screen readers; every button its caption.
void ExpectAccessibleNames(QDialog& dialog) {
    // Ё and ё are listed on their own because Unicode places them outside the ranges А-Я and а-я.
    // One Russian letter anywhere in the name is enough to pass.
    const QRegularExpression russian(QStringLiteral("[А-Яа-яЁё]"));
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (qobject_cast<QHeaderView*>(w)) continue;  // part of its table
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
            qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            // A widget sitting directly in a combo box is part of it; the name that matters is the
            // box's own, checked when the loop comes to the box.
            if (w->parent() && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            // Asks whether the widget would show if the dialog did, so widgets hidden on purpose,
            // such as choosers that don't apply to the file, are left out without the dialog
            // having to be on screen.
            if (!w->isVisibleTo(&dialog)) continue;
            EXPECT_TRUE(w->accessibleName().contains(russian))
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Qt gives a button's caption to screen readers when no other name is set. This branch
            // has no visibility test, so hidden buttons need a caption too.
            EXPECT_FALSE(button->text().isEmpty()) << w->objectName().toStdString();
        }
    }
}

// Starts every test with the main window open on a database of the four Example contacts. Tests
// prime the answers to the dialogs, choose a menu item, then compare the file's bytes, the table
// and the record of dialogs shown.
class ExchangeTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The base class goes first, since UseDatabase writes into what it sets up. Start comes
        // last, so the window finds the database in place.
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
    }

    // Writes the bytes unchanged, so a test decides the encoding and line ends itself. The path
    // returned can go straight to PrimeFileName.
    QString Fixture(const QString& name, const std::string& bytes) {
        const QString path = PathOf(name);
        WriteFile(path, bytes);
        return path;
    }

    // Returns copies in the order of the history, so a result stays usable after ClearHistory or
    // further dialogs. The history grows over the whole test, so expected counts include earlier
    // steps unless the test has cleared it.
    std::vector<ui::Dialogs::Shown> ShownOf(ui::Dialogs::Kind kind) {
        std::vector<ui::Dialogs::Shown> shown;
        for (const ui::Dialogs::Shown& s : ui::Dialogs::History())
            if (s.kind == kind) shown.push_back(s);
        return shown;
    }

    // Opens the database file as "Открыть" does.
    void Open(const QString& path) {
        // The answer has to be primed first: the file dialog opens and closes within Choose.
        ui::Dialogs::PrimeFileName(path);
        Choose("N3");
        EXPECT_EQ(Errors(), std::vector<QString>());
    }

    // The database the window was started on. Opening another file doesn't change it, so it goes
    // on naming base.dat.
    QString path_;
};

// A spreadsheet saved on a Russian system: Windows-1251, ';', headings.
std::string Spreadsheet() {
    // Holds four name and number pairs in three rows, because "Склад" has two numbers. One of
    // them, "Склад" with 3-07-15, equals Example()[3], so an import into the Example database adds
    // three contacts, or four when duplicates are kept.
    return Bytes(
        QStringLiteral("Название;Телефон;Мобильный\r\n"
                       "Касса;2-22-22;\r\n"
                       "Склад;3-07-15;8-916-000\r\n"
                       "Архив;1-11-11;\r\n"));
}

TEST_F(ExchangeTest, ImportsASpreadsheetSortedIntoTheDatabase) {
    // Both answers are primed before Choose("N21"), since the file dialog and then the preview
    // open inside that one call.
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("Телефоны.csv"), Spreadsheet()));
    PrimeWindow(
        [](QDialog& preview) {
            EXPECT_EQ(preview.windowTitle(), QStringLiteral("Импорт контактов"));
            EXPECT_EQ(LabelText(preview, "FileLabel"),
                      QStringLiteral("Файл: Телефоны.csv (таблица CSV, разделитель «;»)"));
            ExpectAccessibleNames(preview);
            EXPECT_TRUE(In<QComboBox>(preview, "EncodingBox")
                            ->currentText()
                            .startsWith(QStringLiteral("Windows-1251")));
            EXPECT_TRUE(In<QComboBox>(preview, "PhoneColumnBox")
                            ->currentText()
                            .startsWith(QStringLiteral("Все столбцы с номерами (2)")));
            // Склад with 3-07-15 is in the database already.
            EXPECT_EQ(PreviewRows(preview), (QStringList{QStringLiteral("Касса | 2-22-22"),
                                                         QStringLiteral("Склад | 8-916-000"),
                                                         QStringLiteral("Архив | 1-11-11")}));
            EXPECT_EQ(LabelText(preview, "CountLabel"),
                      QStringLiteral("Будет добавлено: 3 контакта(ов)"));
            EXPECT_EQ(LabelText(preview, "DuplicatesLabel"),
                      QStringLiteral("Уже есть в базе: 1 контакта(ов) (пропускаются)"));
            EXPECT_EQ(LabelText(preview, "ReplacedLabel"),
                      QStringLiteral("Символов, которых нет в Windows-1251, заменено на «?»: 0"));
        },
        "ImportButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
    // Four contacts plus three new ones make seven, in order of name: "Архив" goes before the
    // first Example contact and "Касса" between the third and the fourth.
    const Rows expected = {{QStringLiteral("Архив"), QStringLiteral("1-11-11")},
                           Example()[0],
                           Example()[1],
                           Example()[2],
                           {QStringLiteral("Касса"), QStringLiteral("2-22-22")},
                           // Equal names in the selection sort's order.
                           {QStringLiteral("Склад"), QStringLiteral("8-916-000")},
                           Example()[3]};
    // The bytes are compared as well as the table, so a wrong order, encoding or line end in the
    // stored file is caught even if the window shows the right rows.
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(expected));
    ExpectRows(expected, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(7));
    ASSERT_EQ(ShownOf(ui::Dialogs::Kind::Window).size(), 1u);
    EXPECT_EQ(ShownOf(ui::Dialogs::Kind::Window)[0].text, QStringLiteral("ImportPreview"));
}

// Drops the files on the main window, as a file manager does, and lets the
// window take them up after the drop.
void DropFiles(QWidget& window, const QStringList& paths) {
    // The events keep only a pointer to this data, so it must live until both have been delivered.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPoint centre = window.rect().center();
    // A drop is preceded by an enter event that the window must accept. If it doesn't, the ASSERT
    // returns here and no drop is sent, as with a real drag.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The window starts on the files only after the drop event has been handled, so the pending
    // events are run here. A primed preview opens and closes within this call.
    QApplication::processEvents();
}

TEST_F(ExchangeTest, AFileDroppedIsImportedAndADatabaseDroppedIsOpened) {
    const QString table = Fixture(QStringLiteral("Телефоны.csv"), Spreadsheet());
    PrimeWindow(
        [](QDialog& preview) { EXPECT_EQ(preview.objectName(), QStringLiteral("ImportPreview")); },
        "ImportButton");
    DropFiles(Form(), {table});
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(Label("Label5")->text(), Count(7));
    // The path comes from the drop, so the import must go to its preview without asking for a
    // file.
    EXPECT_EQ(ShownOf(ui::Dialogs::Kind::OpenFile).size(), 0u);

    const QString other = UseDatabase({{QStringLiteral("Гараж"), QStringLiteral("5-55")}},
                                      QStringLiteral("другая.dat"));
    // A database and a table are dropped together and no preview is primed: the database is
    // opened, with its single contact, and the table isn't imported. The count of windows below
    // stays at the one from the first drop.
    DropFiles(Form(), {other, table});
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(settings::ReadDatabasePath(), settings::FileNameBytes(other));
    EXPECT_EQ(Label("Label5")->text(), Count(1));
    // The database dropped opened without a preview.
    EXPECT_EQ(ShownOf(ui::Dialogs::Kind::Window).size(), 1u);
}

TEST_F(ExchangeTest, AFileOnTheCommandLineIsOpenedAndABadOneShownInTheErrorBox) {
    const QString other = UseDatabase({{QStringLiteral("Гараж"), QStringLiteral("5-55")}},
                                      QStringLiteral("другая.dat"));
    // Brings up windows of its own, apart from the fixture's, which is why the label is looked up
    // in windows.form1 below and not through Label().
    ui::ProgramWindows windows;
    windows.OpenArguments({QStringLiteral("Project1"), other});
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(settings::ReadDatabasePath(), settings::FileNameBytes(other));
    EXPECT_EQ(windows.form1.findChild<QLabel*>(QStringLiteral("Label5"))->text(), Count(1));
    // The first argument is the program's own name, not a file. With nothing after it no file is
    // opened, and the remembered path stays as the previous call left it.
    windows.OpenArguments({QStringLiteral("Project1")});
    EXPECT_EQ(settings::ReadDatabasePath(), settings::FileNameBytes(other));
}

// An Outlook export: a fax is a number of the contact, not a phone; the
// preview says which columns it took and which numbers it left.
TEST_F(ExchangeTest, TheFaxIsNoPhoneAndThePreviewNamesTheColumnsTaken) {
    // The one person has two phones left once the fax is taken out, so one line gives two rows
    // with the same name. The name is put together as last name, then first name.
    const std::string outlook =
        "\"First Name\",\"Last Name\",\"Business Fax\",\"Business Phone\",\"Mobile Phone\"\r\n"
        "\"John\",\"Smith\",\"(123) 555-1111\",\"(123) 555-2222\",\"(123) 555-3333\"\r\n";
    const std::string faxOnly = "Имя,Факс,Адрес\r\nСклад,3-07-15,ул. Ленина\r\nКасса,2-22-22,\r\n";
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("outlook.csv"), outlook));
    PrimeWindow(
        [](QDialog& preview) {
            EXPECT_EQ(PreviewRows(preview),
                      (QStringList{QStringLiteral("Smith John | (123) 555-2222"),
                                   QStringLiteral("Smith John | (123) 555-3333")}));
            EXPECT_EQ(
                LabelText(preview, "ColumnsLabel"),
                QStringLiteral("Взяты столбцы: название — «Last Name» + «First Name»; телефоны — "
                               "«Business Phone», «Mobile Phone». Не взяты столбцы с номерами: "
                               "«Business Fax»."));
        },
        "CancelButton");
    Choose("N21");
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("fax.csv"), faxOnly));
    PrimeWindow(
        [](QDialog& preview) {
            // With the fax as the only number, no phone column is left. The contacts are still
            // offered, with an empty phone, rather than dropped.
            EXPECT_EQ(PreviewRows(preview),
                      (QStringList{QStringLiteral("Склад | "), QStringLiteral("Касса | ")}));
            EXPECT_EQ(LabelText(preview, "ColumnsLabel"),
                      QStringLiteral("Взяты столбцы: название — «Имя»; телефоны — нет. Не взяты "
                                     "столбцы с номерами: «Факс»."));
        },
        "CancelButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
}

// Presses "Отмена" of the progress dialog as soon as it shows, and says
// whether it showed, with its label.
class CancelWhenProgressShows {
public:
    // Choose blocks the test until the import or export ends, so the press has to come from a
    // timer that the progress dialog's event processing runs. A delay of zero makes the dialog
    // show even when the work is quick.
    CancelWhenProgressShows() {
        ui::SetProgressDelay(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                // The stored label doubles as a flag: once it is set, later ticks do nothing, so
                // "Отмена" is pressed only once.
                if (!dialog || !dialog->isVisible() || !label_.isEmpty()) continue;
                label_ = dialog->labelText();
                auto* cancel =
                    dialog->findChild<QPushButton*>(QStringLiteral("ProgressCancelButton"));
                EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        timer_.start(5);
    }
    // The delay holds for the whole program, so it is set back to 500 for the tests that follow.
    ~CancelWhenProgressShows() { ui::SetProgressDelay(500); }

    QString label() const { return label_; }

private:
    QTimer timer_;
    // Empty until a progress dialog has been seen, so a test comparing it with the expected text
    // also proves that the dialog showed.
    QString label_;
};

// Many rows, so that reading them takes a while.
std::string LargeSpreadsheet() {
    std::string bytes = "Название;Телефон\r\n";
    // Converted once, outside the loop. At 44 bytes a row in Windows-1251, 40 MiB come to roughly
    // 950,000 rows.
    const std::string row = Bytes(QStringLiteral("Кузнецова Анна Петровна;+7 (495) 123-45-67\r\n"));
    while (bytes.size() < (std::size_t{40} << 20)) bytes += row;
    return bytes;
}

TEST_F(ExchangeTest, CancelledWhileReadingAnImportLeavesTheDatabaseAsItWas) {
    const std::string before = ReadFile(path_);
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("большая.csv"), LargeSpreadsheet()));
    CancelWhenProgressShows cancel;
    Choose("N21");
    EXPECT_EQ(cancel.label(), QStringLiteral("Чтение файла «большая.csv»…"));
    EXPECT_EQ(Errors(), std::vector<QString>());
    // Nothing is primed for a preview: the reading is cancelled before there is anything to show,
    // so no window may have opened.
    EXPECT_EQ(ShownOf(ui::Dialogs::Kind::Window).size(), 0u);
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
}

TEST_F(ExchangeTest, CancelledWhileExportingLeavesTheTargetAsItWas) {
    Rows many;
    // Enough contacts for the export to be still under way when the timer presses "Отмена".
    for (int i = 0; i < 300000; ++i)
        many.push_back({QStringLiteral("Отдел %1").arg(i), QStringLiteral("2-%1").arg(i)});
    Open(UseDatabase(many, QStringLiteral("много.dat")));
    const QString target = Fixture(QStringLiteral("список.csv"), "старое содержимое");
    // Taken once the database and the target are both written. An equal list afterwards shows that
    // the cancelled export left no partial or temporary file in the folder.
    const QStringList filesBefore = QDir(PathOf(QString())).entryList(QDir::Files);
    PrimeWindow(
        [](QDialog& dialog) {
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("CSV, UTF-8"));
        },
        "SaveButton");
    ui::Dialogs::PrimeFileName(target);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);  // replace the existing file
    // Created only after the database is open, since it would press "Отмена" on a progress dialog
    // shown while opening just as well.
    CancelWhenProgressShows cancel;
    Choose("N22");
    EXPECT_EQ(cancel.label(), QStringLiteral("Экспорт в файл «список.csv»…"));
    EXPECT_EQ(Errors(), std::vector<QString>());
    // The question about replacing was answered Yes, so the old content survives because of the
    // cancelling, not because of a refusal.
    EXPECT_EQ(ReadFile(target), "старое содержимое");
    EXPECT_EQ(QDir(PathOf(QString())).entryList(QDir::Files), filesBefore);
}

// A field of any length: the preview lays out its start and an ellipsis,
// the import takes it whole.
TEST_F(ExchangeTest, AHugeFieldIsPreviewedAsItsStartAndImportedWhole) {
    // 8 MiB of a single letter, one byte each in Windows-1251, without a line break: 8,388,608
    // letters in one name.
    const std::string huge(std::size_t{8} << 20, '\xDF');  // Я
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("большая.dat"), huge + "\r\n7-77\r\n"));
    PrimeWindow(
        [](QDialog& preview) {
            // Of those letters the table gets the first 4000 and an ellipsis, while the number
            // beside them is shown as it is.
            EXPECT_EQ(PreviewRows(preview),
                      QStringList{QString(4000, QChar(u'Я')) + QStringLiteral("… | 7-77")});
        },
        "ImportButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
    // The name begins with "Я" and sorts after the Example contacts, so the new contact is simply
    // appended: the name, a line end, the number, a line end.
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()) + huge + "\r\n7-77\r\n");
}

TEST_F(ExchangeTest, TheCheckBoxKeepsDuplicatesAndTheChoosersChangeTheRows) {
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("t.csv"), Spreadsheet()));
    PrimeWindow(
        [](QDialog& preview) {
            // Keeping duplicates brings back "Склад" with 3-07-15, so the count goes from three to
            // four.
            QTest::mouseClick(In<QCheckBox>(preview, "KeepDuplicatesBox"), Qt::LeftButton);
            EXPECT_EQ(LabelText(preview, "CountLabel"),
                      QStringLiteral("Будет добавлено: 4 контакта(ов)"));
            // With only the second column taken, 8-916-000 from the third drops out: one number a
            // row, three rows.
            ChooseEntry(In<QComboBox>(preview, "PhoneColumnBox"), QStringLiteral("2: Телефон"));
            EXPECT_EQ(PreviewRows(preview), (QStringList{QStringLiteral("Касса | 2-22-22"),
                                                         QStringLiteral("Склад | 3-07-15"),
                                                         QStringLiteral("Архив | 1-11-11")}));
            // Read as UTF-8, the letters are not text and become "?".
            ChooseEntry(In<QComboBox>(preview, "EncodingBox"), QStringLiteral("UTF-8"));
            // The names "Касса", "Склад" and "Архив" have five letters each, and every letter is
            // replaced: 5 + 5 + 5 = 15. The digits and hyphens read the same in both encodings,
            // and the headings aren't counted.
            EXPECT_EQ(LabelText(preview, "ReplacedLabel"),
                      QStringLiteral("Символов, которых нет в Windows-1251, заменено на «?»: 15"));
            ChooseEntry(In<QComboBox>(preview, "EncodingBox"), QStringLiteral("Windows-1251"));
            // Chosen again after the encoding, so that the import takes only the "Телефон" column
            // whatever the readings in between did to this box.
            ChooseEntry(In<QComboBox>(preview, "PhoneColumnBox"), QStringLiteral("2: Телефон"));
        },
        "ImportButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
    // Example()[3] stands twice because the duplicate was kept, and 8-916-000 is absent because
    // its column wasn't chosen.
    EXPECT_EQ(ReadFile(path_), DatabaseBytes({{QStringLiteral("Архив"), QStringLiteral("1-11-11")},
                                              Example()[0],
                                              Example()[1],
                                              Example()[2],
                                              {QStringLiteral("Касса"), QStringLiteral("2-22-22")},
                                              Example()[3],
                                              Example()[3]}));
}

TEST_F(ExchangeTest, ANameSplitIntoColumnsIsJoinedOrTakenFromTheColumnChosen) {
    ui::Dialogs::PrimeFileName(Fixture(
        QStringLiteral("contacts.csv"),
        "First Name,Middle Name,Last Name,Organization Name,Phone 1 - Label,Phone 1 - Value\r\n"
        "Иван,Петрович,Сидоров,ООО Вектор,Work,2-22-22\r\n"
        ",,,Сервисный центр,Work,8-800-100\r\n"));
    PrimeWindow(
        [](QDialog& preview) {
            // The first row has all three name parts and gives "Сидоров Иван Петрович". The second
            // has none of them, so its name comes from the organization column.
            QComboBox* names = In<QComboBox>(preview, "NameColumnBox");
            EXPECT_EQ(names->currentText(),
                      QStringLiteral("Из столбцов Last Name + First Name + Middle Name (иначе "
                                     "Organization Name)"));
            EXPECT_EQ(PreviewRows(preview),
                      (QStringList{QStringLiteral("Сидоров Иван Петрович | 2-22-22"),
                                   QStringLiteral("Сервисный центр | 8-800-100")}));
            ChooseEntry(names, QStringLiteral("4: Organization Name"));
            // Taking the organization column changes only the first row; the second had its name
            // from there already.
            EXPECT_EQ(PreviewRows(preview),
                      (QStringList{QStringLiteral("ООО Вектор | 2-22-22"),
                                   QStringLiteral("Сервисный центр | 8-800-100")}));
            // Goes back to the joined name, so the import below also proves that the earlier
            // choice leaves nothing behind.
            ChooseEntry(names, QStringLiteral("Из столбцов"));
        },
        "ImportButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
    // "Сервисный", "Сидоров" and "Склад" differ first in the second letter, е, и, к, which fixes
    // where the two new contacts go.
    EXPECT_EQ(ReadFile(path_),
              DatabaseBytes({Example()[0],
                             Example()[1],
                             Example()[2],
                             {QStringLiteral("Сервисный центр"), QStringLiteral("8-800-100")},
                             {QStringLiteral("Сидоров Иван Петрович"), QStringLiteral("2-22-22")},
                             Example()[3]}));
}

TEST_F(ExchangeTest, CancelledPreviewOrFileDialogWritesNothing) {
    const std::string before = ReadFile(path_);
    // An empty optional stands for a file dialog closed without a choice. The import must stop
    // there, so no preview is primed for this first round.
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N21");
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("t.csv"), Spreadsheet()));
    PrimeWindow([](QDialog&) {}, "CancelButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(ReadFile(path_), before);
    ExpectRows(Example(), 14);
}

TEST_F(ExchangeTest, BadInputIsReportedWithItsLineAndNothingIsWritten) {
    const std::string before = ReadFile(path_);
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("cut.vcf"),
                                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\nBEGIN:"
                                       "VCARD\r\nVERSION:3.0\r\nFN:B\r\n"));
    Choose("N21");
    EXPECT_EQ(
        Errors(),
        Only(QStringLiteral(
            "Строка 5: карточка vCard, начатая в этой строке, не закончена: нет END:VCARD.")));
    // One bad card stops the whole import before the preview, so the good first card isn't offered
    // either.
    EXPECT_TRUE(ShownOf(ui::Dialogs::Kind::Window).empty());
    EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(ExchangeTest, ExportsTheWholeDatabaseOrTheSearchResult) {
    const QString target = PathOf(QStringLiteral("out.csv"));
    PrimeWindow(
        [](QDialog& dialog) {
            ExpectAccessibleNames(dialog);
            // No search has been made yet, so there is no result that could be exported alone.
            EXPECT_FALSE(In<QRadioButton>(dialog, "ResultButton")->isEnabled());
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("CSV, Windows-1251"));
        },
        "SaveButton");
    ui::Dialogs::PrimeFileName(target);
    Choose("N22");
    EXPECT_EQ(Errors(), std::vector<QString>());
    // The expected file is built from the Example contacts by the interchange code itself, so this
    // checks that the window passes on the right contacts and the right format; the format's
    // details aren't spelled out here.
    db::ContactList all;
    for (const Entry& e : Example()) all.push_back(Bytes(e.name), Bytes(e.phone));
    EXPECT_EQ(ReadFile(target),
              interchange::CsvBytes(all, interchange::CsvFlavour::Windows1251Semicolon));
    // The save dialog offered the database's name with the format's extension.
    const auto saves = ShownOf(ui::Dialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].initialPath, PathOf(QStringLiteral("base.csv")));
    EXPECT_EQ(saves[0].defaultSuffix, QStringLiteral("csv"));

    // A search result shown: it may go alone; the existing file is
    // replaced once the question is answered Yes.
    Type(Edit("Edit5"), QChar(u'б'));
    PrimeWindow(
        [](QDialog& dialog) {
            QRadioButton* result = In<QRadioButton>(dialog, "ResultButton");
            EXPECT_EQ(result->text(), QStringLiteral("Только результат поиска (2 контакта(ов))"));
            QTest::mouseClick(result, Qt::LeftButton);
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("vCard"));
        },
        "SaveButton");
    const QString cards = PathOf(QStringLiteral("out.vcf"));
    // The target has to exist beforehand, or the question about replacing it would not be asked.
    WriteFile(cards, "old");
    ui::Dialogs::PrimeFileName(cards);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Choose("N22");
    EXPECT_EQ(Errors(), std::vector<QString>());
    db::ContactList found;
    for (const Entry& e : {Example()[0], Example()[1]})
        found.push_back(Bytes(e.name), Bytes(e.phone));
    EXPECT_EQ(ReadFile(cards), interchange::VCardBytes(found));
    const auto questions = ShownOf(ui::Dialogs::Kind::Question);
    // Only the second export asks, since out.csv didn't exist when it was written. The default
    // button is No, so pressing Enter without reading keeps the old file.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Файл «out.vcf» уже существует. Заменить его?"));
    EXPECT_EQ(questions[0].defaultButton, QMessageBox::No);
}

// Whether the search result may go alone follows what the table shows: a
// listing never is one, also when another program has changed the file since
// it was listed; a result holding every contact searched is the database.
TEST_F(ExchangeTest, OnlyAResultThatLeavesContactsOutMayBeExportedAlone) {
    // The file gets a fifth contact behind the window's back, while the table still lists the four
    // it read at the start.
    Rows more = Example();
    more.push_back({QStringLiteral("Касса"), QStringLiteral("2-22-22")});
    WriteFile(path_, DatabaseBytes(more));
    // Takes the text expected on the result's button; an empty text means that the choice must be
    // disabled. The window is cancelled each time, so nothing is written and the helper can be
    // used again.
    const auto expectResult = [this](const QString& offered) {
        PrimeWindow(
            [offered](QDialog& dialog) {
                QRadioButton* result = In<QRadioButton>(dialog, "ResultButton");
                EXPECT_EQ(result->isEnabled(), !offered.isEmpty());
                if (!offered.isEmpty()) {
                    EXPECT_EQ(result->text(), offered);
                }
            },
            "CancelButton");
        Choose("N22");
    };
    // The listing of four contacts, the file now holding five.
    expectResult(QString());
    // Every contact holds an "а".
    Type(Edit("Edit5"), QChar(u'а'));
    // "Касса" was only in the changed file, so finding it in row 5 shows that the search read the
    // file anew and found all five contacts. Such a result leaves nothing out and isn't offered.
    ASSERT_EQ(Cell(1, 5), QStringLiteral("Касса"));
    expectResult(QString());
    // Cleared first, so that "к" becomes the whole search text and isn't added to the "а" typed
    // before. It finds three contacts of five, so this result may go alone.
    Edit("Edit5")->clear();
    Type(Edit("Edit5"), QChar(u'к'));
    expectResult(QStringLiteral("Только результат поиска (3 контакта(ов))"));
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_TRUE(ShownOf(ui::Dialogs::Kind::SaveFile).empty());
}

// Converts the rows to the byte strings the database stores, keeping their order and any
// duplicates.
db::ContactList ContactsOf(const Rows& rows) {
    db::ContactList list;
    for (const Entry& e : rows) list.push_back(Bytes(e.name), Bytes(e.phone));
    return list;
}

// The contacts as "name | phone" lines in byte order: the same contacts
// whatever order they stand in.
std::vector<std::string> Sorted(const db::ContactList& list) {
    // Duplicates stay in the list, so two databases compare equal only if each contact occurs
    // equally often in both.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.size(); ++i)
        lines.push_back(std::string(list.name(i)) + " | " + std::string(list.phone(i)));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What needs quoting, escaping or folding in the formats, and a contact
// without a number.
Rows Awkward() {
    // Every character here exists in Windows-1251, also "Ё", "№" and the angle quotes, so no
    // format may report a replaced character. The contacts aren't in order of name, which is why
    // the round trip is compared through Sorted().
    return {{QStringLiteral("Бухгалтерия"), QStringLiteral("2-31-15")},
            {QStringLiteral("Иванов, Иван; зам. \"главного\""),
             QStringLiteral("+7 (495) 123-45-67, доб. 4")},
            {QStringLiteral("Обратная \\ черта"), QStringLiteral("\\")},
            {QStringLiteral("Без телефона"), QString()},
            {QStringLiteral("Ёлкин Пётр, отдел материально-технического снабжения Северного "
                            "филиала"),
             QStringLiteral("8 800 000-00-00")},
            {QStringLiteral("№ 5 «Склад»"), QStringLiteral("3-07-15")}};
}

struct RoundTripCase {
    const char* format;  // the start of its entry in the format box
    // The name of the exported file. It also goes into the name of the empty database, so that
    // each case imports into a file of its own.
    const char* file;
    const char* encoding;  // the start of the encoding the preview shows
};

TEST_F(ExchangeTest, ExportedThroughTheWindowAndImportedIntoAnEmptyDatabaseGivesTheSame) {
    const std::vector<RoundTripCase> cases = {
        {"CSV, UTF-8", "round-utf8.csv", "UTF-8"},
        {"CSV, Windows-1251", "round-1251.csv", "Windows-1251"},
        {"vCard 3.0", "round.vcf", "UTF-8"},
    };
    const QString source = UseDatabase(Awkward(), QStringLiteral("awkward.dat"));
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.format);
        ui::Dialogs::ClearHistory();
        // Opened anew for each case, because the case before left its import target open in the
        // window.
        Open(source);
        const QString format = QString::fromUtf8(c.format);
        PrimeWindow(
            [format](QDialog& dialog) { ChooseEntry(In<QComboBox>(dialog, "FormatBox"), format); },
            "SaveButton");
        const QString exported = PathOf(QString::fromUtf8(c.file));
        ui::Dialogs::PrimeFileName(exported);
        Choose("N22");
        ASSERT_EQ(Errors(), std::vector<QString>());

        const QString empty = PathOf(QStringLiteral("empty-%1.dat").arg(c.file));
        // A file of zero bytes is a database without contacts, so nothing can be skipped as a
        // duplicate and all six must come in.
        WriteFile(empty, std::string());
        Open(empty);
        ui::Dialogs::PrimeFileName(exported);
        const QString encoding = QString::fromUtf8(c.encoding);
        PrimeWindow(
            [encoding](QDialog& preview) {
                EXPECT_TRUE(
                    In<QComboBox>(preview, "EncodingBox")->currentText().startsWith(encoding));
                EXPECT_EQ(LabelText(preview, "CountLabel"),
                          QStringLiteral("Будет добавлено: 6 контакта(ов)"));
                // "Без телефона" has a name but no number; it must not be counted among the lines
                // having neither.
                EXPECT_EQ(LabelText(preview, "SkippedLabel"),
                          QStringLiteral("Пропущено строк без названия и номера: 0"));
                EXPECT_EQ(
                    LabelText(preview, "ReplacedLabel"),
                    QStringLiteral("Символов, которых нет в Windows-1251, заменено на «?»: 0"));
            },
            "ImportButton");
        Choose("N21");
        ASSERT_EQ(Errors(), std::vector<QString>());
        // Reads the file back from disk instead of trusting the table. Both sides are sorted,
        // since the import puts the contacts in order of name.
        EXPECT_EQ(Sorted(db::ReadAllContacts(settings::FileNameBytes(empty))),
                  Sorted(ContactsOf(Awkward())));
        EXPECT_EQ(Label("Label5")->text(), Count(6));
    }
}

#ifndef _WIN32
// (The printed list is read back with the host's poppler-utils, which a
// Windows build cannot start.)

// Two kinds of names, so that a search for one gives a result of its own;
// every fifth name long enough to wrap.
Rows Office(int perKind) {
    // Gives perKind contacts named "Касса", then as many named "Отдел", so the second kind begins
    // at index perKind. Numbers are padded to three digits, as in "Касса 001" with 2-001:
    // unpadded, "Касса 1" would also be found inside "Касса 10" when the printed text is searched.
    Rows rows;
    for (const QString& kind : {QStringLiteral("Касса"), QStringLiteral("Отдел")}) {
        for (int i = 1; i <= perKind; ++i) {
            QString name = kind + QStringLiteral(" %1").arg(i, 3, 10, QLatin1Char('0'));
            if (i % 5 == 0)
                name += QStringLiteral(
                    " по работе с обращениями граждан и организаций Южного "
                    "округа");
            rows.push_back({name, QStringLiteral("%1-%2")
                                      .arg(kind == u"Касса" ? 2 : 3)
                                      .arg(i, 3, 10, QLatin1Char('0'))});
        }
    }
    return rows;
}

// The pages rendered by pdftoppm are pictures with something drawn on them.
void ExpectRenderedPages(const QString& pdf, int pages) {
    // The pictures go into a folder of their own that is removed when the function returns, so
    // they don't turn up in a test's listing of its files.
    QTemporaryDir pictures;
    const QStringList rendered = pdf_reading::RenderPages(pdf, pictures.path(), 40);
    ASSERT_EQ(rendered.size(), pages);
    for (const QString& name : rendered) {
        const QImage page(pictures.filePath(name));
        ASSERT_FALSE(page.isNull()) << name.toStdString();
        // A4 portrait at 40 dots per inch.
        EXPECT_NEAR(page.width(), 331, 2);
        // A4 is 210 by 297 mm: 210 / 25.4 * 40 is 330.7 and 297 / 25.4 * 40 is 467.7 pixels. The
        // tolerance of two leaves room for rounding.
        EXPECT_NEAR(page.height(), 468, 2);
        // Counts the pixels darker than middle grey. A blank page has none, while 500 of about
        // 155,000 is little enough for a last page with only a few lines.
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(dark, 500) << name.toStdString();
    }
}

#if PHONEBOOK_XLSX
// The workbook's cells are checked by LibreOffice in spreadsheet_check_tests.
TEST_F(ExchangeTest, ExportsAnExcelWorkbook) {
    Open(UseDatabase(Office(10), QStringLiteral("офис.dat")));
    PrimeWindow(
        [](QDialog& dialog) {
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("Книга Excel (*.xlsx)"));
        },
        "SaveButton");
    ui::Dialogs::PrimeFileName(PathOf(QStringLiteral("список")));
    Choose("N22");
    ASSERT_EQ(Errors(), std::vector<QString>());
    // A workbook is a ZIP archive, and these four bytes begin its first entry. Reading under the
    // .xlsx name also shows that the missing extension was added.
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("список.xlsx"))).substr(0, 4),
              std::string("PK\x03\x04"));
    const auto saves = ShownOf(ui::Dialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].defaultSuffix, QStringLiteral("xlsx"));
}
#endif

TEST_F(ExchangeTest, ExportsThePrintedListAsPdfOfTheDatabaseOrOfTheResult) {
    // 180 contacts, 90 of each kind, so the list has to run over several pages.
    const Rows office = Office(90);
    Open(UseDatabase(office, QStringLiteral("офис.dat")));
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

    PrimeWindow(
        [](QDialog& dialog) {
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("PDF"));
        },
        "SaveButton");
    // A name without extension gets the format's.
    ui::Dialogs::PrimeFileName(PathOf(QStringLiteral("список")));
    Choose("N22");
    ASSERT_EQ(Errors(), std::vector<QString>());
    const QString pdf = PathOf(QStringLiteral("список.pdf"));
    ASSERT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
    const auto saves = ShownOf(ui::Dialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    // The name offered follows the database open now, not the base.dat the test started with.
    EXPECT_EQ(saves[0].initialPath, PathOf(QStringLiteral("офис.pdf")));
    EXPECT_EQ(saves[0].defaultSuffix, QStringLiteral("pdf"));

    const int pages = pdf_reading::PageCount(pdf);
    EXPECT_GE(pages, 3);
    const QString text =
        pdf_reading::ExpectHeadedPages(pdf, pages, QStringLiteral("офис.dat"), date);
    pdf_reading::ExpectEveryContactOnce(text, ContactsOf(office));
    ExpectRenderedPages(pdf, pages);

    // Only the search result: its contacts, and none of the others.
    Type(Edit("Edit5"), QStringLiteral("Отдел"));
    PrimeWindow(
        [](QDialog& dialog) {
            QTest::mouseClick(In<QRadioButton>(dialog, "ResultButton"), Qt::LeftButton);
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("PDF"));
        },
        "SaveButton");
    const QString found = PathOf(QStringLiteral("отделы.pdf"));
    ui::Dialogs::PrimeFileName(found);
    Choose("N22");
    ASSERT_EQ(Errors(), std::vector<QString>());
    // The rows from index 90 on are the "Отдел" ones, the contacts the search should have found.
    const Rows departments(office.begin() + 90, office.end());
    const int resultPages = pdf_reading::PageCount(found);
    EXPECT_GE(resultPages, 1);
    // The result holds half of the contacts, so it must need fewer pages than the whole list.
    EXPECT_LT(resultPages, pages);
    const QString resultText =
        pdf_reading::ExpectHeadedPages(found, resultPages, QStringLiteral("офис.dat"), date);
    pdf_reading::ExpectEveryContactOnce(resultText, ContactsOf(departments));
    EXPECT_FALSE(resultText.contains(QStringLiteral("Касса")));
    ExpectRenderedPages(found, resultPages);
}
#endif  // !_WIN32

TEST_F(ExchangeTest, AnExistingFileStaysWhenReplacingIsRefused) {
    const QString target = PathOf(QStringLiteral("keep.csv"));
    WriteFile(target, "old");
    PrimeWindow([](QDialog&) {}, "SaveButton");
    ui::Dialogs::PrimeFileName(target);
    ui::Dialogs::PrimeAnswer(QMessageBox::No);
    Choose("N22");
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);  // base.dat, keep.csv
}

TEST_F(ExchangeTest, TheDatabaseInUseIsNeverAnExportTarget) {
    const std::string before = ReadFile(path_);
    PrimeWindow([](QDialog&) {}, "SaveButton");
    ui::Dialogs::PrimeFileName(path_);
    // Yes is primed although no question may come: should the program ask after all, the export
    // would go ahead and the comparison of the bytes below would fail.
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Choose("N22");
    EXPECT_EQ(Errors(),
              Only(QStringLiteral("Файл «base.dat» — база данных, открытая в программе. "
                                  "Экспорт в него заменил бы её; выберите другой файл.")));
    // The refusal comes before the question about replacing, so the user is never offered to
    // overwrite the open database.
    EXPECT_TRUE(ShownOf(ui::Dialogs::Kind::Question).empty());
    EXPECT_EQ(ReadFile(path_), before);
    ExpectRows(Example(), 14);
}

// After an export the note says what went where and opens its folder.
TEST_F(ExchangeTest, TheNoteAfterAnExportNamesTheFileAndOpensItsFolder) {
    const QString target = PathOf(QStringLiteral("список.vcf"));
    PrimeWindow(
        [](QDialog& dialog) {
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("vCard"));
        },
        "SaveButton");
    ui::Dialogs::PrimeFileName(target);
    Choose("N22");
    ASSERT_EQ(Errors(), std::vector<QString>());
    auto* note = Find<ui::StatusNote>("StatusNote");
    ASSERT_TRUE(note->isVisible());
    const QString folder = QDir::toNativeSeparators(dir_.path());
    EXPECT_EQ(note->currentMessage(),
              QStringLiteral("Экспорт: 4 контакта(ов) записано в файл «список.vcf» в папке «%1».")
                  .arg(folder));
    ASSERT_EQ(note->actionButton()->text(), QStringLiteral("Открыть папку"));
    // Empties the record, so that the folder opened by the click below is counted alone.
    ui::Dialogs::ClearHistory();
    QTest::mouseClick(note->actionButton(), Qt::LeftButton);
    const auto opened = ShownOf(ui::Dialogs::Kind::OpenFolder);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].folder, folder);
    EXPECT_FALSE(note->isVisible());
}

// The box says which folder is missing, not only that a name is wrong.
TEST_F(ExchangeTest, AMissingExportFolderIsNamed) {
    const QString folder = PathOf(QStringLiteral("нет"));
    const QString target = folder + QStringLiteral("/out.csv");
    PrimeWindow([](QDialog&) {}, "SaveButton");
    ui::Dialogs::PrimeFileName(target);
    Choose("N22");
    EXPECT_EQ(Errors(), Only(QStringLiteral("Invalid filename.")));
    const auto errors = ShownOf(ui::Dialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].informativeText,
              QStringLiteral("Папка «%1» не существует, поэтому файл экспорта «%2» недоступен. "
                             "Выберите для экспорта другую папку или другое имя файла.")
                  .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(target)));
    // The failed export must not create the missing folder on its way.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ExchangeTest, PrintShowsThePreviewOfTheListOrOfTheResult) {
    // No preview has -1 pages, so the value stays if the handler never runs and the comparison
    // below fails.
    int pages = -1;
    // Kept apart from the primed handler because a gtest ASSERT returns without a value and so
    // needs a function returning void, while the handler must return the dialog's result.
    const auto countPages = [&pages](QDialog& dialog) {
        EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        // Makes the preview lay out its pages now, so that the count read next is up to date.
        widget->updatePreview();
        pages = widget->pageCount();
    };
    ui::Dialogs::PrimeWindow([&countPages](QDialog& dialog) {
        countPages(dialog);
        return int(QDialog::Rejected);
    });
    // The first print goes through the Ctrl+P shortcut, the second through the menu item N23. The
    // preview opens and closes within the key press, so the references captured above are still
    // valid.
    QTest::keyClick(&Form(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(ShownOf(ui::Dialogs::Kind::Window).at(0).text, QStringLiteral("PrintPreview"));
    EXPECT_TRUE(ShownOf(ui::Dialogs::Kind::Question).empty());

    // With a result shown the user is asked which list to print.
    Type(Edit("Edit5"), QChar(u'б'));
    ui::Dialogs::PrimeAnswer(QMessageBox::Cancel);
    Choose("N23");
    // Still the one window from the first print: with Cancel as the answer, no second preview may
    // open.
    EXPECT_EQ(ShownOf(ui::Dialogs::Kind::Window).size(), 1u);
    const auto questions = ShownOf(ui::Dialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.startsWith(
        QStringLiteral("В таблице показан результат поиска: 2 контакта(ов).")));
    EXPECT_EQ(Errors(), std::vector<QString>());
}

// Watches the progress dialogs, which show at once, keeping their texts.
// The work of the dialog whose text starts with `at` is held at its first
// step (or, with Moment::Finishing, where it begins to finish) until the
// watch has seen its dialog and pressed its "Отмена", so that the press
// comes at that very point, whatever the machine's speed.
class ProgressWatch {
public:
    // Seen lets the work go on as soon as its dialog has been noticed, without pressing anything.
    // FirstStep and Finishing also press "Отмена", at the first step or where the finishing
    // begins.
    enum class Moment { Seen, FirstStep, Finishing };

    explicit ProgressWatch(QString at = QString(), Moment press = Moment::Seen)
        : at_(std::move(at)), press_(press) {
        ui::SetProgressDelay(0);
        ui::SetProgressStepHook([this](const QString& label, bool finishing) {
            if (!Held(label)) return;
            // Except with Finishing, the first step of the matching work waits and later ones pass
            // once released. With Finishing, ordinary steps run freely and only the finishing one
            // waits.
            const bool holdHere = press_ == Moment::Finishing ? finishing : !released_.load();
            if (holdHere) WaitFor(released_);
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(5);
    }
    ~ProgressWatch() {
        // Releases the work first, so that nothing goes on waiting for a watch that is going away.
        // The hook is then cleared because it holds a pointer to this object.
        released_ = true;
        ui::SetProgressStepHook({});
        ui::SetProgressDelay(500);
    }

    const QStringList& labels() const { return labels_; }
    // Tells whether the watch met the point it was set for. Tests check it because an unchanged
    // file would prove nothing if the dialog had never shown.
    bool released() const { return released_.load(); }
    // Whether "Отмена" could be pressed when the watch pressed it.
    bool cancelWasEnabled() const { return cancelEnabled_; }

private:
    // The test for an empty text is needed because every label starts with an empty string:
    // without it a watch given no text would hold all work.
    bool Held(const QString& label) const { return !at_.isEmpty() && label.startsWith(at_); }

    // Runs on every tick of the timer, so it needs a running event loop while the work waits in
    // WaitFor. It first notes the dialog's text, then presses and releases if this is the dialog
    // and moment it waits for.
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            const QString label = dialog->labelText();
            // The timer sees the same text many times, so a label is added only when it differs
            // from the last one. Two readings in a row with the same text therefore count as one.
            if (labels_.isEmpty() || labels_.back() != label) labels_.push_back(label);
            if (released_.load()) continue;
            // While finishing, the dialog shows the finishing text in place of the work's own, so
            // the text given to the watch would no longer match there.
            if (press_ == Moment::Finishing ? label != ui::FinishingText() : !Held(label)) continue;
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("ProgressCancelButton"));
            EXPECT_EQ(cancel->accessibleName(), QStringLiteral("Отмена"));
            EXPECT_EQ(dialog->accessibleName(), label);
            if (press_ != Moment::Seen) {
                // Read before the click, which could itself change the button. A click on a
                // disabled button has no effect, and that is what the Finishing case relies on.
                cancelEnabled_ = cancel->isEnabled();
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
            // Set after the press, so that the waiting work goes on only when the cancelling is
            // already in place.
            released_ = true;
        }
    }

    // Long enough for a slow machine, short of hanging the test.
    static void WaitFor(const std::atomic<bool>& flag) {
        // Gives up after 30,000 waits of at least a millisecond, some 30 seconds. The work then
        // goes on unreleased, so a missing dialog ends in a failed check, not in a hang.
        for (int i = 0; i < 30000 && !flag.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    QString at_;
    Moment press_;
    QTimer timer_;
    QStringList labels_;
    // Atomic because the waiting work reads it while Look sets it from the timer.
    std::atomic<bool> released_{false};
    bool cancelEnabled_ = true;
};

// "Отмена" of a PDF export midway, over an existing file and over none:
// the old file stays whole, and no file is left beside it.
TEST_F(ExchangeTest, CancelledWhilePaintingAPdfLeavesNoFileWritten) {
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing);
        const QString target = PathOf(QStringLiteral("список.pdf"));
        // Removes the file the first round leaves behind, so that the second round really starts
        // without one.
        QFile::remove(target);
        if (existing) WriteFile(target, "старое содержимое");
        const QStringList filesBefore = QDir(PathOf(QString())).entryList(QDir::Files);
        PrimeWindow(
            [](QDialog& dialog) {
                ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("PDF"));
            },
            "SaveButton");
        ui::Dialogs::PrimeFileName(target);
        // The question is asked only when the target exists. Primed in the other round, the answer
        // would stay unused.
        if (existing) ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
        ProgressWatch watch(QStringLiteral("Экспорт"), ProgressWatch::Moment::FirstStep);
        Choose("N22");
        EXPECT_TRUE(watch.released());
        EXPECT_EQ(watch.labels().value(0), QStringLiteral("Экспорт в файл «список.pdf»…"));
        EXPECT_EQ(Errors(), std::vector<QString>());
        EXPECT_EQ(QDir(PathOf(QString())).entryList(QDir::Files), filesBefore);
        if (existing) {
            EXPECT_EQ(ReadFile(target), "старое содержимое");
        }
        // The note reports a finished export, so after a cancelled one it must stay hidden.
        EXPECT_FALSE(Find<ui::StatusNote>("StatusNote")->isVisible());
    }
}

// The print preview's pages are painted behind the progress dialog; its
// "Отмена" closes the preview.
TEST_F(ExchangeTest, PrintingShowsTheProgressAndItsCancelClosesThePreview) {
    const QString text = QStringLiteral("Подготовка страниц к просмотру…");
    int pages = -1;
    {
        ProgressWatch watch(text);
        ui::Dialogs::PrimeWindow([&pages](QDialog& dialog) {
            pages = dialog.findChild<QPrintPreviewWidget*>()->pageCount();
            return int(QDialog::Accepted);
        });
        Choose("N23");
        EXPECT_TRUE(watch.released());
        // An equal list, not just a contained text: the preview may show this one progress text
        // and no other.
        EXPECT_EQ(watch.labels(), QStringList{text});
        EXPECT_EQ(pages, 1);
    }
    {
        // The first watch has ended with its block. Were it still alive, its destructor would
        // later clear the hook that this one installs.
        ProgressWatch watch(text, ProgressWatch::Moment::FirstStep);
        bool closed = false;
        ui::Dialogs::PrimeWindow([&closed](QDialog& dialog) {
            // Runs the event loop, in which the progress dialog shows and is cancelled, until the
            // preview has closed itself or ten seconds have passed. The handler never closes it.
            closed = QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 10000);
            return dialog.result();
        });
        Choose("N23");
        EXPECT_TRUE(watch.released());
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(Errors(), std::vector<QString>());
}

// The import's change: "Отмена" before the file is replaced leaves it
// byte for byte as it was, and the table and the history with it.
TEST_F(ExchangeTest, CancelledBeforeTheImportWritesLeavesTheDatabaseAsItWas) {
    const std::string before = ReadFile(path_);
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("Телефоны.csv"), Spreadsheet()));
    PrimeWindow([](QDialog&) {}, "ImportButton");
    // The text picks the moment: reading shows "Чтение файла…", which doesn't start with "Импорт"
    // and so passes unhindered, and the press comes only when the confirmed import is being
    // carried out.
    ProgressWatch watch(QStringLiteral("Импорт"), ProgressWatch::Moment::FirstStep);
    Choose("N21");
    EXPECT_TRUE(watch.released());
    EXPECT_TRUE(watch.labels().contains(QStringLiteral("Импорт из файла «Телефоны.csv»…")));
    EXPECT_TRUE(watch.cancelWasEnabled());
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(ReadFile(path_), before);
    ExpectRows(Example(), 14);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
}

// Once the file is being replaced the dialog says so, and its "Отмена"
// can no longer be pressed: the import goes in whole.
TEST_F(ExchangeTest, OnceTheImportWritesItsProgressCannotBeCancelled) {
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("Телефоны.csv"), Spreadsheet()));
    PrimeWindow([](QDialog&) {}, "ImportButton");
    ProgressWatch watch(QStringLiteral("Импорт"), ProgressWatch::Moment::Finishing);
    Choose("N21");
    EXPECT_TRUE(watch.released());
    EXPECT_TRUE(watch.labels().contains(QStringLiteral("Импорт из файла «Телефоны.csv»…")));
    EXPECT_TRUE(watch.labels().contains(ui::FinishingText()));
    // The click was attempted on a disabled button, so the import goes through and the file below
    // equals that of an import nobody tried to cancel.
    EXPECT_FALSE(watch.cancelWasEnabled());
    EXPECT_EQ(Errors(), std::vector<QString>());
    const Rows expected = {{QStringLiteral("Архив"), QStringLiteral("1-11-11")},
                           Example()[0],
                           Example()[1],
                           Example()[2],
                           {QStringLiteral("Касса"), QStringLiteral("2-22-22")},
                           {QStringLiteral("Склад"), QStringLiteral("8-916-000")},
                           Example()[3]};
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(expected));
    ExpectRows(expected, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(7));
}

// A chooser of the preview reads the file again behind the progress
// dialog; "Отмена" puts the chooser back and leaves the rows as they were.
TEST_F(ExchangeTest, TheChoosersReadAgainBehindTheProgressAndItsCancelPutsThemBack) {
    ui::Dialogs::PrimeFileName(Fixture(QStringLiteral("Телефоны.csv"), Spreadsheet()));
    PrimeWindow(
        [](QDialog& preview) {
            const QStringList rows = PreviewRows(preview);
            auto* phones = In<QComboBox>(preview, "PhoneColumnBox");
            auto* encoding = In<QComboBox>(preview, "EncodingBox");
            const QString phoneChoice = phones->currentText();
            const QString encodingChoice = encoding->currentText();
            // One key on each chooser, its reading cancelled.
            for (QComboBox* box : {phones, encoding}) {
                // Made anew for each chooser, since a watch presses only once. It ends with the
                // round, before the next one installs its own hook.
                ProgressWatch watch(QStringLiteral("Чтение"), ProgressWatch::Moment::FirstStep);
                box->setFocus();
                // Each box is moved towards a side where it has another entry. A key that changed
                // nothing would start no reading, and the watch would never be released.
                QTest::keyClick(box, box == phones ? Qt::Key_Down : Qt::Key_Up);
                EXPECT_TRUE(watch.released());
                EXPECT_EQ(watch.labels().value(0), QStringLiteral("Чтение файла «Телефоны.csv»…"));
            }
            EXPECT_EQ(phones->currentText(), phoneChoice);
            EXPECT_EQ(encoding->currentText(), encodingChoice);
            EXPECT_EQ(PreviewRows(preview), rows);
            // Not cancelled, the choice reads the file as chosen.
            ProgressWatch watch(QStringLiteral("Чтение"));
            ChooseEntry(phones, QStringLiteral("2: Телефон"));
            EXPECT_EQ(watch.labels(), QStringList{QStringLiteral("Чтение файла «Телефоны.csv»…")});
            // The second column gives three rows, of which "Склад" with 3-07-15 is in the database
            // already, so two remain.
            EXPECT_EQ(PreviewRows(preview), (QStringList{QStringLiteral("Касса | 2-22-22"),
                                                         QStringLiteral("Архив | 1-11-11")}));
        },
        "CancelButton");
    Choose("N21");
    EXPECT_EQ(Errors(), std::vector<QString>());
}

}  // namespace
}  // namespace unit1_test

namespace unit1_test {
namespace {

// The filters expected of the file dialogs, compared as whole texts and in order; the one for all
// files closes the list both for import and for export.
const QString kCsv = QStringLiteral("Таблица CSV (*.csv; *.txt)");
const QString kVCard = QStringLiteral("vCard (*.vcf; *.vcard)");
const QString kAllFiles = QStringLiteral("Все файлы (*.*)");

// Import and export: the dialogs name their action, list the formats with
// the fitting one chosen, and start where the user was last: the
// database's folder at first, then the folder of the last file imported.
TEST_F(ExchangeTest, ImportAndExportDialogsNameTheirActionAndStartWhereTheUserWas) {
    // Cancelled at once: this round only records what the dialog offered before any file had been
    // imported.
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N21");
    auto opens = ShownOf(ui::Dialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].caption, QStringLiteral("Импорт"));
    EXPECT_EQ(opens[0].filters,
              (QStringList{kCsv, kVCard, QStringLiteral("База данных (*.dat)"), kAllFiles}));
    EXPECT_EQ(opens[0].selectedFilter, kCsv);
    EXPECT_EQ(opens[0].initialPath, QDir::toNativeSeparators(QFileInfo(path_).absolutePath()));

    // A vCard from another folder, its preview cancelled.
    QTemporaryDir elsewhere;
    const QString card = QDir::toNativeSeparators(elsewhere.filePath(QStringLiteral("люди.vcf")));
    WriteFile(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Касса\r\nTEL:2-22-22\r\nEND:VCARD\r\n");
    ui::Dialogs::PrimeFileName(card);
    Choose("N21");
    // Drops the dialogs of the first two rounds, so that the one opened next is the only one in
    // the record.
    ui::Dialogs::ClearHistory();
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N21");
    opens = ShownOf(ui::Dialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    // Both the filter and the folder follow the file chosen last, though its import was never
    // completed.
    EXPECT_EQ(opens[0].selectedFilter, kVCard);
    EXPECT_EQ(opens[0].initialPath, QDir::toNativeSeparators(elsewhere.path()));

    // Exported as vCard: beside the file imported, under the database's name.
    PrimeWindow(
        [](QDialog& dialog) {
            ChooseEntry(In<QComboBox>(dialog, "FormatBox"), QStringLiteral("vCard"));
        },
        "SaveButton");
    ui::Dialogs::PrimeFileName(std::nullopt);
    Choose("N22");
    EXPECT_EQ(Errors(), std::vector<QString>());
    const auto saves = ShownOf(ui::Dialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].caption, QStringLiteral("Экспорт"));
    // The format was already chosen in the export window, so the save dialog lists only that one
    // and all files.
    EXPECT_EQ(saves[0].filters, (QStringList{kVCard, kAllFiles}));
    EXPECT_EQ(saves[0].selectedFilter, kVCard);
    // Put together from three sources: the folder of the last import, the name of the open
    // base.dat and the extension of the chosen format.
    EXPECT_EQ(saves[0].initialPath,
              QDir::toNativeSeparators(elsewhere.filePath(QStringLiteral("base.vcf"))));
}

}  // namespace
}  // namespace unit1_test
