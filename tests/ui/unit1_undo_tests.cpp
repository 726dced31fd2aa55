// "Отменить" and "Повторить": the last entries of the table's pop-up menu,
// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in the table, across additions,
// deletions, imports and the sort, refused after another program's change,
// a new history for each database, and the boxes keeping Ctrl+Z.
#include <QDialog>
#include <QMenu>
#include <QPushButton>

#include "tests/ui/unit1_fixture.h"
#include "ui/common/status_note.h"

namespace unit1_test {
namespace {

class UndoTest : public MainWindowTest {
protected:
    void StartActive() {
        Start();
        QApplication::setActiveWindow(&Form());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    }

    // Keys pressed in the table, as a user presses them there.
    void PressInTable(QKeyCombination keys) {
        Grid()->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Grid());
        QTest::keyClick(Grid(), keys.key(), keys.keyboardModifiers());
    }

    void Add(const QString& name, const QString& phone) {
        Edit("Edit1")->setText(name);
        Edit("Edit2")->setText(phone);
        Click("BitBtn1");
    }

    void Delete(const QString& name) {
        Edit("Edit3")->setText(name);
        ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
        Click("BitBtn2");
    }

    // Imports a Windows-1251 CSV of the entries, the preview accepted.
    void Import(const Rows& entries) {
        std::string csv = Bytes(QStringLiteral("Название;Телефон\r\n"));
        for (const Entry& e : entries) csv += Bytes(e.name + QLatin1Char(';') + e.phone) + "\r\n";
        const QString file = PathOf(QStringLiteral("import.csv"));
        WriteFile(file, csv);
        ui::Dialogs::PrimeFileName(file);
        ui::Dialogs::PrimeWindow([](QDialog& preview) {
            auto* button = preview.findChild<QPushButton*>(QStringLiteral("ImportButton"));
            EXPECT_NE(button, nullptr);
            if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
            return preview.result();
        });
        Choose("N21");
        // Active again, as a window manager makes the window once its
        // dialogs have closed: the offscreen platform leaves no window
        // active when events ran after the preview closed.
        QApplication::setActiveWindow(&Form());
    }

    QAction* UndoEntry() { return Find<QAction>("N25"); }
    QAction* RedoEntry() { return Find<QAction>("N26"); }

    // The keys find nothing to step over: a note says so, and the file
    // stays as it is.
    void ExpectNothingTo(bool undo, const QString& path) {
        auto* note = Find<ui::StatusNote>("StatusNote");
        note->clearMessage();
        const std::string bytes = ReadFile(path);
        PressInTable(undo ? Qt::CTRL | Qt::Key_Z : Qt::CTRL | Qt::Key_Y);
        EXPECT_EQ(note->currentMessage(),
                  undo ? QStringLiteral("Отменять нечего") : QStringLiteral("Повторять нечего"));
        EXPECT_EQ(ReadFile(path), bytes);
    }

    // The file, the table and the count label all show the entries.
    void ExpectDatabase(const QString& path, const Rows& entries) {
        EXPECT_EQ(ReadFile(path), DatabaseBytes(entries));
        ExpectRows(entries, 14);
        EXPECT_EQ(Label("Label5")->text(), Count(static_cast<int>(entries.size())));
    }
};

const Entry kArchive = {QStringLiteral("Архив"), QStringLiteral("1-11-11")};
const Entry kCash = {QStringLiteral("Касса"), QStringLiteral("2-22-22")};
const Entry kPost = {QStringLiteral("Почта"), QStringLiteral("4-44-44")};

TEST_F(UndoTest, UndoAndRedoGoThroughSeveralChanges) {
    const QString path = UseDatabase(Example());
    StartActive();
    ExpectNothingTo(true, path);
    ExpectNothingTo(false, path);

    std::vector<Rows> states = {Example()};
    Add(kArchive.name, kArchive.phone);
    states.push_back({kArchive, Example()[0], Example()[1], Example()[2], Example()[3]});
    Delete(QStringLiteral("Гараж"));
    states.push_back({kArchive, Example()[0], Example()[1], Example()[3]});
    Import({kPost, kCash});
    states.push_back({kArchive, Example()[0], Example()[1], kCash, kPost, Example()[3]});
    EXPECT_EQ(Errors(), std::vector<QString>());
    ExpectDatabase(path, states.back());
    ExpectNothingTo(false, path);

    // Back by the key and by the menu entry in turn.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        if (i % 2 == 0)
            PressInTable(Qt::CTRL | Qt::Key_Z);
        else
            Choose("N25");
        ExpectDatabase(path, states[i - 1]);
    }
    ExpectNothingTo(true, path);

    // Forward by both keys and the entry.
    PressInTable(Qt::CTRL | Qt::Key_Y);
    ExpectDatabase(path, states[1]);
    PressInTable(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    ExpectDatabase(path, states[2]);
    Choose("N26");
    ExpectDatabase(path, states[3]);
    ExpectNothingTo(false, path);
    EXPECT_EQ(Errors(), std::vector<QString>());

    // A new change after an undo ends what could be redone.
    PressInTable(Qt::CTRL | Qt::Key_Z);
    Add(kPost.name, kPost.phone);
    ExpectNothingTo(false, path);
    PressInTable(Qt::CTRL | Qt::Key_Z);
    ExpectDatabase(path, states[2]);
}

// The table's own changes: an edit in place, a range of rows deleted, a
// contact typed into the row after the listing. And inside an editor
// Ctrl+Z takes back its typing, not a change of the database.
TEST_F(UndoTest, TheTablesOwnChangesAreUndoneToo) {
    const QString path = UseDatabase(Example());
    StartActive();
    const auto press = [](QKeyCombination keys) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
    };
    std::vector<Rows> states = {Example()};

    ClickCell(1, 1);
    press(QKeyCombination(Qt::Key_F2));
    Type(QApplication::focusWidget(), QStringLiteral("Яблоко"));
    press(Qt::CTRL | Qt::Key_Z);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), Example()[0].name);
    EXPECT_EQ(ReadFile(path), DatabaseBytes(Example()));
    Type(QApplication::focusWidget(), QStringLiteral("Яблоко"));
    press(QKeyCombination(Qt::Key_Return));
    states.push_back(
        {Example()[1], Example()[2], Example()[3], {QStringLiteral("Яблоко"), Example()[0].phone}});
    ExpectDatabase(path, states.back());

    ClickCell(1, 1);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      Grid()->visualRect(Grid()->model()->index(1, 1)).center());
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    press(QKeyCombination(Qt::Key_Delete));
    states.push_back({Example()[3], states.back()[3]});
    ExpectDatabase(path, states.back());

    Choose("N17");
    Type(QApplication::focusWidget(), kArchive.name);
    press(QKeyCombination(Qt::Key_Tab));
    Type(QApplication::focusWidget(), kArchive.phone);
    press(QKeyCombination(Qt::Key_Return));
    states.push_back({kArchive, Example()[3], states.back()[1]});
    ExpectDatabase(path, states.back());
    EXPECT_EQ(Errors(), std::vector<QString>());

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        PressInTable(Qt::CTRL | Qt::Key_Z);
        ExpectDatabase(path, states[i - 1]);
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        PressInTable(Qt::CTRL | Qt::Key_Y);
        ExpectDatabase(path, states[i]);
    }
    EXPECT_EQ(Errors(), std::vector<QString>());
}

// The row where the change was is current, and the boxes below follow it.
TEST_F(UndoTest, TheChangedContactBecomesCurrent) {
    UseDatabase(Example());
    StartActive();
    Delete(Example()[2].name);
    ClickCell(2, 1);
    PressInTable(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Grid()->CurrentRow(), 3);
    EXPECT_EQ(Grid()->CurrentColumn(), 2);
    EXPECT_EQ(Edit("Edit3")->text(), Example()[2].phone);

    ClickCell(1, 1);
    PressInTable(Qt::CTRL | Qt::Key_Y);
    // Where the deleted contact was: the one that followed it.
    EXPECT_EQ(Grid()->CurrentRow(), 3);
    EXPECT_EQ(Edit("Edit3")->text(), Example()[3].name);
    EXPECT_EQ(Edit("Edit4")->text(), Example()[3].phone);
}

TEST_F(UndoTest, SortIsUndoneByteForByte) {
    const Rows unsorted = {Example()[3], Example()[0], Example()[2], Example()[1]};
    const std::string bytes = DatabaseBytes(unsorted) + "\x1A" + "trailer";
    const QString path = PathOf(QStringLiteral("base.dat"));
    WriteFile(path, bytes);
    StorePath(path);
    StartActive();
    Choose("N13");
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    auto* sort = Form().findChild<QPushButton*>(QStringLiteral("Button2"));
    ASSERT_NE(sort, nullptr);
    QTest::mouseClick(sort, Qt::LeftButton);
    ExpectDatabase(path, Example());
    PressInTable(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(ReadFile(path), bytes);
    ExpectRows(unsorted, 14);
    PressInTable(Qt::CTRL | Qt::Key_Y);
    ExpectDatabase(path, Example());
}

// A CR-only file reads as one contact; the addition rewrote it, and the
// undo gives back its very bytes.
TEST_F(UndoTest, ACrOnlyFileComesBackByteForByte) {
    const QString path = PathOf(QStringLiteral("base.dat"));
    WriteFile(path, "A\r1\rB\r2\r");
    StorePath(path);
    StartActive();
    Add(kArchive.name, kArchive.phone);
    ASSERT_NE(ReadFile(path), "A\r1\rB\r2\r");
    EXPECT_EQ(Label("Label5")->text(), Count(2));
    PressInTable(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(ReadFile(path), "A\r1\rB\r2\r");
    EXPECT_EQ(Label("Label5")->text(), Count(1));
    EXPECT_EQ(Cell(0, 2), QString());
}

TEST_F(UndoTest, AnUndoAfterAnotherProgramsChangeIsRefused) {
    const QString path = UseDatabase(Example());
    StartActive();
    Add(kArchive.name, kArchive.phone);
    // Another program puts a contact of its own in.
    const Rows outside = {kArchive, Example()[0], kCash};
    WriteFile(path, DatabaseBytes(outside));
    ui::Dialogs::ClearHistory();
    PressInTable(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Errors(),
              Only(QStringLiteral("Отменить последнее изменение нельзя: файл базы данных с тех "
                                  "пор изменила другая программа. В файл ничего не записано; "
                                  "таблица показывает его таким, каков он сейчас.")));
    // Nothing written, and the table lists the file afresh.
    ExpectDatabase(path, outside);

    // The same for a redo.
    WriteFile(path,
              DatabaseBytes({kArchive, Example()[0], Example()[1], Example()[2], Example()[3]}));
    PressInTable(Qt::CTRL | Qt::Key_Z);
    ExpectDatabase(path, Example());
    WriteFile(path, DatabaseBytes(outside));
    ui::Dialogs::ClearHistory();
    Choose("N26");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("Повторить отменённое изменение нельзя")));
    ExpectDatabase(path, outside);
}

// A step that cannot write shows the file's error and can be taken again
// once the file can be written.
TEST_F(UndoTest, AStepThatCannotWriteKeepsItsPlace) {
    const QString path = UseDatabase(Example());
    StartActive();
    Add(kArchive.name, kArchive.phone);
    const Rows added = {kArchive, Example()[0], Example()[1], Example()[2], Example()[3]};
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    PressInTable(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Errors(), Only(QStringLiteral("File access denied.")));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ExpectDatabase(path, added);
    ui::Dialogs::ClearHistory();
    PressInTable(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(Errors(), std::vector<QString>());
    ExpectDatabase(path, Example());
}

TEST_F(UndoTest, TheEntriesStandLastInThePopupMenu) {
    UseDatabase(Example());
    StartActive();
    auto* popup = Find<QMenu>("PopupMenu1");
    const QList<QAction*> actions = popup->actions();
    ASSERT_EQ(actions.size(), 6);
    const QStringList before = {QStringLiteral("Добавить"), QStringLiteral("Удалить"),
                                QStringLiteral("Редактировать")};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(actions[i]->text(), before[i]);
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4], UndoEntry());
    EXPECT_EQ(actions[5], RedoEntry());
    EXPECT_EQ(UndoEntry()->text(), QStringLiteral("Отменить"));
    EXPECT_EQ(RedoEntry()->text(), QStringLiteral("Повторить"));
    // The keys are shown in the menu.
    EXPECT_EQ(UndoEntry()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(RedoEntry()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
}

// In a box Ctrl+Z takes back the typing, and Ctrl+Y or Ctrl+Shift+Z do
// nothing to the database either.
TEST_F(UndoTest, TheKeysInABoxLeaveTheDatabaseAlone) {
    const QString path = UseDatabase(Example());
    StartActive();
    // There is a change to undo and one to redo.
    Add(kArchive.name, kArchive.phone);
    Add(kCash.name, kCash.phone);
    PressInTable(Qt::CTRL | Qt::Key_Z);
    const std::string added = ReadFile(path);
    ASSERT_EQ(added,
              DatabaseBytes({kArchive, Example()[0], Example()[1], Example()[2], Example()[3]}));
    for (const char* name : {"Edit1", "Edit3", "Edit5"}) {
        SCOPED_TRACE(name);
        QLineEdit* box = Edit(name);
        box->setFocus(Qt::TabFocusReason);
        box->end(false);
        const QString text = box->text();
        Type(box, QStringLiteral("ов"));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->text(), text);
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(ReadFile(path), added);
    }
    EXPECT_EQ(Errors(), std::vector<QString>());
}

TEST_F(UndoTest, OpenSaveAsAndNewStartANewHistory) {
    const QString path = UseDatabase(Example());
    const QString other = PathOf(QStringLiteral("other.dat"));
    WriteFile(other, DatabaseBytes({kCash}));
    StartActive();

    Add(kArchive.name, kArchive.phone);
    const std::string added = ReadFile(path);
    ui::Dialogs::PrimeFileName(other);
    Choose("N3");
    ExpectNothingTo(true, other);
    EXPECT_EQ(ReadFile(path), added);

    Add(kPost.name, kPost.phone);
    const QString copy = PathOf(QStringLiteral("copy.dat"));
    ui::Dialogs::PrimeFileName(copy);
    Choose("N5");
    ExpectNothingTo(true, copy);
    EXPECT_EQ(ReadFile(other), DatabaseBytes({kCash, kPost}));

    Add(kArchive.name, kArchive.phone);
    PressInTable(Qt::CTRL | Qt::Key_Z);
    Add(kArchive.name, kArchive.phone);
    Choose("N2");
    ExpectNothingTo(true, copy);
    ExpectNothingTo(false, copy);
    EXPECT_EQ(ReadFile(copy), DatabaseBytes({kArchive, kCash, kPost}));
    EXPECT_EQ(Errors(), std::vector<QString>());
}

}  // namespace
}  // namespace unit1_test
