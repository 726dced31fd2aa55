// Changing contacts in the table itself: "Редактировать", F2 and a double
// click edit the current row's cell in place; "Удалить" and the Delete key
// delete the selected rows' contacts; "Добавить" types a new contact into
// the row after the listing. And the found text marked while an
// as-you-type search result is shown.
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <algorithm>
#include <functional>

#include "tests/ui/unit1_fixture.h"
#include "ui/main_window/deletion_details.h"
#include "ui/table/row_mark.h"

namespace unit1_test {
namespace {

const QString kEditRefused = QStringLiteral(
    "Контакт не изменён: в файле он уже не такой, как в таблице, — базу данных изменила "
    "другая программа. Таблица показана заново.");
const QString kDeleteRefused = QStringLiteral(
    "Контакты не удалены: в файле они уже не такие, как в таблице, — базу данных изменила "
    "другая программа. Таблица показана заново.");

const char* const kNameEditor = "NameCellEditor";
const char* const kPhoneEditor = "PhoneCellEditor";

class TableEditTest : public MainWindowTest {
protected:
    void StartOn(const Rows& entries) {
        path_ = UseDatabase(entries);
        Start();
        QApplication::setActiveWindow(&Form());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
        Grid()->setFocus(Qt::OtherFocusReason);
    }

    // Keys pressed in the widget that has the focus, as a user presses them.
    static void Press(QKeyCombination keys) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
    }

    // The editor of that name over a cell of the table, if one is open.
    QLineEdit* Editor(const char* name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QLineEdit* editor : Grid()->findChildren<QLineEdit*>(QString::fromLatin1(name)))
            if (editor->isVisible()) return editor;
        return nullptr;
    }

    // The focus is in that editor, which lies over cell (column, row).
    void ExpectEditing(const char* name, int column, int row) {
        QLineEdit* editor = Editor(name);
        ASSERT_NE(editor, nullptr) << name;
        EXPECT_EQ(QApplication::focusWidget(), editor);
        const QRect cell = Grid()->visualRect(Grid()->model()->index(row - 1, column));
        EXPECT_EQ(editor->geometry(), cell);
    }

    void ExpectNoEditor() {
        EXPECT_EQ(Editor(kNameEditor), nullptr);
        EXPECT_EQ(Editor(kPhoneEditor), nullptr);
    }

    // The text typed replaces what the editor selected when it opened.
    void TypeInEditor(const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        Type(focus, text);
    }

    void ShiftClickCell(int column, int row) {
        ui::StringGrid* grid = Grid();
        const QModelIndex index = grid->model()->index(row - 1, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid->visualRect(index).center());
    }

    void DoubleClickCell(int column, int row) {
        ui::StringGrid* grid = Grid();
        const QModelIndex index = grid->model()->index(row - 1, column);
        const QPoint point = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
    }

    void ExpectCurrent(int column, int row) {
        EXPECT_EQ(Grid()->CurrentColumn(), column);
        EXPECT_EQ(Grid()->CurrentRow(), row);
    }

    // The file and the table hold the entries, in this order, with their count.
    void ExpectDatabase(const Rows& entries) {
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(entries));
        ExpectRows(entries, 14);
        EXPECT_EQ(Label("Label5")->text(), Count(static_cast<int>(entries.size())));
    }

    // The entries as another program may write them: LF line ends, which
    // any rewrite by this program would turn into CR LF.
    static std::string LfOnly(const Rows& entries) {
        std::string bytes;
        for (const Entry& e : entries) bytes += Bytes(e.name) + "\n" + Bytes(e.phone) + "\n";
        return bytes;
    }

    // The file is as the other program left it, and the table shows it.
    void ExpectRefusedAndListed(const Rows& rewritten) {
        EXPECT_EQ(ReadFile(path_), LfOnly(rewritten));
        ExpectRows(rewritten, 14);
        EXPECT_EQ(Label("Label5")->text(), Count(static_cast<int>(rewritten.size())));
    }

    QString path_;
};

const QString kPhone1 = QStringLiteral("2-15-40");

// Example(): Библиотека, Бухгалтерия, Гараж, Склад.
TEST_F(TableEditTest, EditedNameMovesToItsSortedPlaceAndStaysCurrent) {
    StartOn(Example());
    ClickCell(1, 1);
    Press(QKeyCombination(Qt::Key_F2));
    ExpectEditing(kNameEditor, 1, 1);
    EXPECT_EQ(Editor(kNameEditor)->text(), QStringLiteral("Библиотека"));
    EXPECT_EQ(Editor(kNameEditor)->selectedText(), QStringLiteral("Библиотека"));
    EXPECT_EQ(Editor(kPhoneEditor), nullptr);

    TypeInEditor(QStringLiteral("Яблоко"));
    Press(QKeyCombination(Qt::Key_Return));

    const Rows after = {
        Example()[1], Example()[2], Example()[3], {QStringLiteral("Яблоко"), kPhone1}};
    ExpectDatabase(after);
    ExpectNoEditor();
    ExpectCurrent(1, 4);
    EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Яблоко"));
    EXPECT_EQ(Edit("Edit4")->text(), kPhone1);
    EXPECT_EQ(QApplication::focusWidget(), Grid());
    EXPECT_EQ(Errors(), std::vector<QString>());
}

TEST_F(TableEditTest, PhoneEditedByADoubleClick) {
    StartOn(Example());
    DoubleClickCell(2, 3);
    ExpectEditing(kPhoneEditor, 2, 3);
    TypeInEditor(QStringLiteral("5-40-99"));
    Press(QKeyCombination(Qt::Key_Enter));  // the keypad's

    Rows after = Example();
    after[2].phone = QStringLiteral("5-40-99");
    ExpectDatabase(after);
    ExpectCurrent(2, 3);
    // A phone cell current: its text in Edit3, nothing right of it.
    EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("5-40-99"));
    EXPECT_EQ(Edit("Edit4")->text(), QString());
}

// The menu entry edits the current cell; Tab goes to the row's other cell,
// and Enter saves both.
TEST_F(TableEditTest, MenuEntryAndTabChangeBothCells) {
    StartOn(Example());
    ClickCell(1, 4);
    Choose("N19");
    ExpectEditing(kNameEditor, 1, 4);
    TypeInEditor(QStringLiteral("Ангар"));
    Press(QKeyCombination(Qt::Key_Tab));
    ExpectEditing(kPhoneEditor, 2, 4);
    EXPECT_EQ(Editor(kNameEditor)->text(), QStringLiteral("Ангар"));
    TypeInEditor(QStringLiteral("9-99-99"));
    Press(Qt::SHIFT | Qt::Key_Backtab);
    ExpectEditing(kNameEditor, 1, 4);
    Press(QKeyCombination(Qt::Key_Return));

    const Rows after = {{QStringLiteral("Ангар"), QStringLiteral("9-99-99")},
                        Example()[0],
                        Example()[1],
                        Example()[2]};
    ExpectDatabase(after);
    ExpectCurrent(1, 1);
}

// Escape, or going on to another control, leaves everything as it was.
TEST_F(TableEditTest, EscapeOrLeavingTheEditorChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Escape", [] { Press(QKeyCombination(Qt::Key_Escape)); }},
        {"a box clicked", [this] { QTest::mouseClick(Edit("Edit1"), Qt::LeftButton); }},
        {"another cell clicked", [this] { ClickCell(2, 2); }},
    };
    StartOn(Example());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClickCell(1, 3);
        Press(QKeyCombination(Qt::Key_F2));
        TypeInEditor(QStringLiteral("Цех"));
        Press(QKeyCombination(Qt::Key_Tab));
        TypeInEditor(QStringLiteral("0"));
        c.leave();
        ExpectNoEditor();
        ExpectDatabase(Example());
        EXPECT_TRUE(ui::Dialogs::History().empty());
    }
    // After Escape the table keeps the keyboard.
    ClickCell(1, 3);
    Press(QKeyCombination(Qt::Key_F2));
    Press(QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(QApplication::focusWidget(), Grid());
    ExpectCurrent(1, 3);
}

// On a search result the row's own contact changes, whatever its number
// in the result; the full list comes back sorted.
TEST_F(TableEditTest, EditOnASearchResultChangesTheContactTheRowCameFrom) {
    StartOn(Example());
    Type(Edit("Edit5"), QStringLiteral("ск"));
    ASSERT_EQ(Cell(1, 1), QStringLiteral("Склад"));
    ASSERT_EQ(Cell(1, 2), QString());
    ClickCell(2, 1);
    Press(QKeyCombination(Qt::Key_F2));
    ExpectEditing(kPhoneEditor, 2, 1);
    TypeInEditor(QStringLiteral("3-07-16"));
    Press(QKeyCombination(Qt::Key_Return));

    Rows after = Example();
    after[3].phone = QStringLiteral("3-07-16");
    ExpectDatabase(after);
    ExpectCurrent(2, 4);
}

// Among equal names, and among contacts equal in name and phone, the
// occurrence on the row is the one changed.
TEST_F(TableEditTest, EditAmongEqualNamesChangesTheOccurrenceOnTheRow) {
    const QString ivanov = QStringLiteral("Иванов");
    struct Case {
        const char* what;
        Rows before;
        int row;
        int column;
        QString typed;
        Rows after;
        int currentRow;
    };
    const Case cases[] = {
        {"equal names",
         {{ivanov, QStringLiteral("1")},
          {ivanov, QStringLiteral("2")},
          {ivanov, QStringLiteral("3")}},
         2,
         1,
         QStringLiteral("Иванова"),
         // The selection sort does not keep equal names in their order.
         {{ivanov, QStringLiteral("1")},
          {ivanov, QStringLiteral("3")},
          {QStringLiteral("Иванова"), QStringLiteral("2")}},
         3},
        {"equal contacts",
         {{ivanov, QStringLiteral("2")}, {ivanov, QStringLiteral("2")}},
         2,
         2,
         QStringLiteral("5"),
         {{ivanov, QStringLiteral("2")}, {ivanov, QStringLiteral("5")}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form1_.reset();
        StartOn(c.before);
        ClickCell(c.column, c.row);
        Press(QKeyCombination(Qt::Key_F2));
        TypeInEditor(c.typed);
        Press(QKeyCombination(Qt::Key_Return));
        ExpectDatabase(c.after);
        ExpectCurrent(c.column, c.currentRow);
    }
}

// Another program rewrote the file after the listing: the change is
// refused with a message, the file stays as that program left it, and the
// table shows it.
TEST_F(TableEditTest, EditRefusedAfterAnotherProgramRewroteTheFile) {
    StartOn(Example());
    ClickCell(1, 2);
    Press(QKeyCombination(Qt::Key_F2));
    TypeInEditor(QStringLiteral("Касса"));
    const Rows rewritten = {
        Example()[0], {QStringLiteral("Архив"), QStringLiteral("7")}, Example()[1]};
    WriteFile(path_, LfOnly(rewritten));
    Press(QKeyCombination(Qt::Key_Return));

    EXPECT_EQ(Errors(), Only(kEditRefused));
    ExpectRefusedAndListed(rewritten);
    ExpectNoEditor();
}

// A failing step (here a file without write permission) is reported and
// keeps the edit open with what was typed.
TEST_F(TableEditTest, FailingSaveKeepsTheEditOpen) {
    StartOn(Example());
    ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ClickCell(1, 2);
    Press(QKeyCombination(Qt::Key_F2));
    TypeInEditor(QStringLiteral("Касса"));
    Press(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(Errors(), Only(QStringLiteral("File access denied.")));
    ASSERT_NE(Editor(kNameEditor), nullptr);
    EXPECT_EQ(Editor(kNameEditor)->text(), QStringLiteral("Касса"));
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Press(QKeyCombination(Qt::Key_Escape));
    ExpectNoEditor();
}

// Neither the number column, nor the heading row, nor a row without a
// contact is edited.
TEST_F(TableEditTest, OnlyListedDataCellsAreEdited) {
    StartOn(Example());
    DoubleClickCell(0, 2);
    ExpectNoEditor();
    QHeaderView* headings = Grid()->horizontalHeader();
    QTest::mouseDClick(headings->viewport(), Qt::LeftButton, {},
                       QPoint(headings->sectionViewportPosition(1) + 10, 5));
    ExpectNoEditor();
    ClickCell(1, 7);
    Press(QKeyCombination(Qt::Key_F2));
    ExpectNoEditor();
    DoubleClickCell(2, 9);
    ExpectNoEditor();
    ExpectDatabase(Example());
}

// A field longer than a line edit should lay out is left alone, and the
// note says why.
TEST_F(TableEditTest, AFieldTooLongForAnEditorIsNotEdited) {
    const Rows entries = {{QString(70000, QChar(u'Щ')), QStringLiteral("1")}};
    StartOn(entries);
    ClickCell(2, 1);
    Press(QKeyCombination(Qt::Key_F2));
    ExpectNoEditor();
    auto* note = Form().findChild<QStatusBar*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->currentMessage(),
              QStringLiteral("Поле этой строки слишком длинное, чтобы изменить его здесь"));
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(entries));
}

// The editor keeps its keys: F2 and Delete are the table's shortcuts
// only while the table itself has the focus, and Ctrl+Z undoes typing.
TEST_F(TableEditTest, EditorKeepsItsOwnKeys) {
    StartOn(Example());
    ClickCell(1, 1);
    Press(QKeyCombination(Qt::Key_F2));
    QLineEdit* editor = Editor(kNameEditor);
    ASSERT_NE(editor, nullptr);
    Press(QKeyCombination(Qt::Key_Home));
    Press(QKeyCombination(Qt::Key_Delete));
    EXPECT_EQ(editor->text(), QStringLiteral("иблиотека"));
    Press(QKeyCombination(Qt::Key_F2));
    EXPECT_EQ(Editor(kNameEditor), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("иблиотека"));
    Press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(editor->text(), QStringLiteral("Библиотека"));
    EXPECT_TRUE(ui::Dialogs::History().empty());
    Press(QKeyCombination(Qt::Key_Escape));
    ExpectDatabase(Example());
}

// What a database file cannot hold stays out of the editor, as out of the
// boxes: byte 26, line breaks, characters without a Windows-1251 byte.
TEST_F(TableEditTest, EditorKeepsOutWhatTheFileCannotHold) {
    StartOn(Example());
    ClickCell(1, 1);
    Press(QKeyCombination(Qt::Key_F2));
    QLineEdit* editor = Editor(kNameEditor);
    ASSERT_NE(editor, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("\x1A") + QStringLiteral("Цех\r\n2") +
                                       QChar(0x263A));
    editor->paste();
    EXPECT_EQ(editor->text(), QStringLiteral("Цех2"));
    Press(QKeyCombination(Qt::Key_Return));
    const Rows after = {
        Example()[1], Example()[2], Example()[3], {QStringLiteral("Цех2"), kPhone1}};
    ExpectDatabase(after);
}

struct DeleteCase {
    const char* what;
    bool byKey;
    QMessageBox::StandardButton answer;
    friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.what; }
};

class TableDeleteTest : public TableEditTest, public ::testing::WithParamInterface<DeleteCase> {};

// Rows 2 to 4 of six selected: after the confirmation exactly their
// contacts go, and the row after them takes their place as current. Any
// other answer leaves the file, the table and the selection as they were.
TEST_P(TableDeleteTest, DeletesTheSelectedRangeAfterTheConfirmation) {
    const DeleteCase c = GetParam();
    const Rows six = Numbered(6);
    StartOn(six);
    ClickCell(1, 2);
    ShiftClickCell(2, 4);
    ui::Dialogs::PrimeAnswer(c.answer);
    if (c.byKey)
        Press(QKeyCombination(Qt::Key_Delete));
    else
        Choose("N18");

    ASSERT_EQ(ui::Dialogs::History().size(), 1u);
    const ui::Dialogs::Shown& asked = ui::Dialogs::History().front();
    EXPECT_EQ(asked.kind, ui::Dialogs::Kind::Question);
    EXPECT_EQ(asked.caption, QStringLiteral("Удаление"));
    EXPECT_EQ(asked.text, QStringLiteral("Подтвердите удаление"));
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);

    if (c.answer == QMessageBox::Yes) {
        ExpectDatabase({six[0], six[4], six[5]});
        ExpectCurrent(1, 2);
        EXPECT_EQ(Edit("Edit3")->text(), six[4].name);
        EXPECT_EQ(Grid()->SelectionTop(), 2);
        EXPECT_EQ(Grid()->SelectionBottom(), 2);
    } else {
        ExpectDatabase(six);
        ExpectCurrent(1, 2);
        EXPECT_EQ(Grid()->SelectionBottom(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TableDeleteTest,
                         ::testing::Values(DeleteCase{"menu_Yes", false, QMessageBox::Yes},
                                           DeleteCase{"menu_No", false, QMessageBox::No},
                                           DeleteCase{"menu_Cancel", false, QMessageBox::Cancel},
                                           DeleteCase{"key_Yes", true, QMessageBox::Yes},
                                           DeleteCase{"key_No", true, QMessageBox::No},
                                           DeleteCase{"key_Cancel", true, QMessageBox::Cancel}),
                         [](const auto& param) { return std::string(param.param.what); });

// Not every contact of the name, as the button deletes: the row's own.
TEST_F(TableEditTest, DeletesTheRowsContactNotEveryContactOfItsName) {
    const QString ivanov = QStringLiteral("Иванов");
    const Rows entries = {{ivanov, QStringLiteral("1")},
                          {ivanov, QStringLiteral("2")},
                          {QStringLiteral("Петров"), QStringLiteral("3")}};
    StartOn(entries);
    ClickCell(2, 2);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Press(QKeyCombination(Qt::Key_Delete));
    ExpectDatabase({entries[0], entries[2]});
    // The button keeps its meaning: every contact named as in Edit3.
    ClickCell(1, 1);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Click("BitBtn2");
    ExpectDatabase({entries[2]});
}

TEST_F(TableEditTest, DeleteRefusedAfterAnotherProgramRewroteTheFile) {
    const Rows six = Numbered(6);
    StartOn(six);
    ClickCell(1, 3);
    ShiftClickCell(1, 5);
    const Rows rewritten = {six[0], six[1], six[2], six[3], {QStringLiteral("Чужой"), QString()}};
    WriteFile(path_, LfOnly(rewritten));
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Choose("N18");
    EXPECT_EQ(Errors(), Only(kDeleteRefused));
    ExpectRefusedAndListed(rewritten);
}

// The Delete key in a box deletes a character there, not a contact.
TEST_F(TableEditTest, DeleteKeyInABoxStaysTheBoxs) {
    StartOn(Example());
    QLineEdit* box = Edit("Edit1");
    box->setFocus(Qt::TabFocusReason);
    box->setCursorPosition(0);
    Press(QKeyCombination(Qt::Key_Delete));
    EXPECT_EQ(box->text(), QStringLiteral("ИО"));
    EXPECT_TRUE(ui::Dialogs::History().empty());
    ExpectDatabase(Example());
}

// "Добавить": an empty row after the listing, the name first, Tab to the
// phone, Enter adds it at its sorted place as the button does.
TEST_F(TableEditTest, InTableAddPutsTheContactAtItsSortedPlace) {
    StartOn(Example());
    Choose("N17");
    ExpectEditing(kNameEditor, 1, 5);
    ASSERT_NE(Editor(kPhoneEditor), nullptr);
    EXPECT_EQ(Editor(kNameEditor)->text(), QString());
    EXPECT_EQ(Editor(kPhoneEditor)->text(), QString());
    EXPECT_EQ(Cell(0, 5), QString());
    TypeInEditor(QStringLiteral("Гараж 2"));
    Press(QKeyCombination(Qt::Key_Tab));
    ExpectEditing(kPhoneEditor, 2, 5);
    TypeInEditor(QStringLiteral("5-40-13"));
    // A click back into the name's editor keeps the edit going.
    QTest::mouseClick(Editor(kNameEditor), Qt::LeftButton);
    ExpectEditing(kNameEditor, 1, 5);
    Press(QKeyCombination(Qt::Key_Return));

    const Rows after = {Example()[0],
                        Example()[1],
                        Example()[2],
                        {QStringLiteral("Гараж 2"), QStringLiteral("5-40-13")},
                        Example()[3]};
    ExpectDatabase(after);
    ExpectNoEditor();
    // The column last edited is the one current.
    ExpectCurrent(1, 4);
    EXPECT_EQ(Grid()->RowCount(), 15);
}

// After 14 contacts the new row is one the table did not have: it is there
// while the contact is typed and goes with Escape.
TEST_F(TableEditTest, EscapeDropsTheNewRow) {
    const Rows fourteen = Numbered(14);
    StartOn(fourteen);
    ClickCell(1, 3);
    Choose("N17");
    EXPECT_EQ(Grid()->RowCount(), 16);
    ExpectEditing(kNameEditor, 1, 15);
    TypeInEditor(QStringLiteral("Новый"));
    Press(QKeyCombination(Qt::Key_Escape));
    ExpectNoEditor();
    EXPECT_EQ(Grid()->RowCount(), 15);
    ExpectDatabase(fourteen);
    ExpectCurrent(1, 3);

    // Added, the fifteenth contact keeps its row.
    Choose("N17");
    TypeInEditor(QStringLiteral("Яуза"));
    Press(QKeyCombination(Qt::Key_Return));
    Rows fifteen = fourteen;
    fifteen.push_back({QStringLiteral("Яуза"), QString()});
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(fifteen));
    EXPECT_EQ(Grid()->RowCount(), 16);
    ExpectCurrent(1, 15);
}

// The table emptied under an open edit ("Закрыть" from the menu bar, which
// leaves the focus where it is) ends the edit; the next addition then
// starts in the first row.
TEST_F(TableEditTest, TableEmptiedEndsTheEditAndTheNewRowIsTheFirst) {
    StartOn(Example());
    ClickCell(1, 2);
    Press(QKeyCombination(Qt::Key_F2));
    TypeInEditor(QStringLiteral("Касса"));
    Choose("N6");
    ExpectNoEditor();
    ExpectRows({}, 14);
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));

    Choose("N17");
    ExpectEditing(kNameEditor, 1, 1);
    TypeInEditor(QStringLiteral("Аптека"));
    Press(QKeyCombination(Qt::Key_Return));
    Rows after = Example();
    after.insert(after.begin(), {QStringLiteral("Аптека"), QString()});
    ExpectDatabase(after);
    ExpectCurrent(1, 1);
}

// ---- the found text -------------------------------------------------------

const QColor kMark(255, 214, 0);

class FoundTextTest : public TableEditTest {
protected:
    // The columns of cell (column, row) that hold the marker colour, as x
    // from the cell's left edge.
    std::vector<int> MarkedColumns(int column, int row) {
        const QImage image = Grid()->viewport()->grab().toImage();
        const QRect cell = Grid()->visualRect(Grid()->model()->index(row - 1, column));
        std::vector<int> marked;
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixelColor(x, cell.center().y()) == kMark ||
                image.pixelColor(x, cell.top() + 2) == kMark)
                marked.push_back(x - cell.left());
        return marked;
    }

    // How far into a cell's text `prefix` reaches.
    int Advance(const QString& prefix) {
        return QFontMetrics(Grid()->font()).horizontalAdvance(prefix);
    }
};

// Case-free for names: the small letters typed mark the capitals they
// found, where they stand; other cells and the other column stay plain.
TEST_F(FoundTextTest, FoundPartOfEachNameIsMarked) {
    StartOn(Example());
    Type(Edit("Edit5"), QStringLiteral("б"));
    // Бухгалтерия holds one б, Библиотека two: each place is marked.
    std::vector<int> marked = MarkedColumns(1, 2);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.front(), 2);
    EXPECT_NEAR(marked.back(), 2 + Advance(QStringLiteral("Б")) - 1, 1);
    marked = MarkedColumns(1, 1);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.front(), 2);
    EXPECT_NEAR(marked.back(), 2 + Advance(QStringLiteral("Биб")) - 1, 1);
    const int betweenThem = 2 + Advance(QStringLiteral("Б")) + Advance(QStringLiteral("и")) / 2;
    EXPECT_EQ(std::count(marked.begin(), marked.end(), betweenThem), 0);
    for (int row : {1, 2}) EXPECT_TRUE(MarkedColumns(2, row).empty()) << row;

    Edit("Edit5")->setText(QStringLiteral("бИблиоТЕ"));
    Type(Edit("Edit5"), QStringLiteral("к"));
    marked = MarkedColumns(1, 1);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.front(), 2);
    EXPECT_NEAR(marked.back(), 2 + Advance(QStringLiteral("Библиотек")) - 1, 1);
    EXPECT_EQ(marked.size(), static_cast<std::size_t>(Advance(QStringLiteral("Библиотек"))));

    // The full list again: nothing marked.
    Edit("Edit5")->setText(QStringLiteral("б"));
    QTest::keyClick(Edit("Edit5"), Qt::Key_Backspace);
    ASSERT_EQ(Cell(1, 4), QStringLiteral("Склад"));
    for (int row = 1; row <= 4; ++row) EXPECT_TRUE(MarkedColumns(1, row).empty()) << row;
}

// Phones typed compare exactly; the marks follow the search's own rule.
TEST_F(FoundTextTest, FoundPartOfEachPhoneIsMarkedAndAnyWriteEndsIt) {
    StartOn(Example());
    Type(Edit("Edit6"), QStringLiteral("15"));
    // Библиотека 2-15-40, Бухгалтерия 2-31-15, Склад 3-07-15.
    ASSERT_EQ(Cell(2, 3), QStringLiteral("3-07-15"));
    const std::vector<int> first = MarkedColumns(2, 1);
    ASSERT_FALSE(first.empty());
    EXPECT_NEAR(first.front(), 2 + Advance(QStringLiteral("2-")), 1);
    const std::vector<int> last = MarkedColumns(2, 2);
    ASSERT_FALSE(last.empty());
    EXPECT_NEAR(last.front(), 2 + Advance(QStringLiteral("2-31-")), 1);
    EXPECT_TRUE(MarkedColumns(1, 1).empty());

    // The exact search lists without marks.
    Click("BitBtn3");
    for (int row = 1; row <= 3; ++row) EXPECT_TRUE(MarkedColumns(2, row).empty()) << row;
}

// A right click on another row, then "Удалить" from the menu: that row's
// contact goes, and the question named it.
TEST_F(TableEditTest, ARightClickOnAnotherRowThenDeleteDeletesThatRow) {
    StartOn(Example());
    ClickCell(1, 1);
    ui::StringGrid* grid = Grid();
    const QPoint at = grid->visualRect(grid->model()->index(2, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    auto* popup = Find<QMenu>("PopupMenu1");
    ASSERT_TRUE(popup->isVisible());
    popup->hide();
    ExpectCurrent(1, 3);
    EXPECT_EQ(Edit("Edit3")->text(), Example()[2].name);
    EXPECT_EQ(Edit("Edit4")->text(), Example()[2].phone);

    ui::Dialogs::ClearHistory();
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Choose("N18");
    ASSERT_EQ(ui::Dialogs::History().size(), 1u);
    EXPECT_EQ(ui::Dialogs::History()[0].text, QStringLiteral("Подтвердите удаление"));
    EXPECT_EQ(ui::Dialogs::History()[0].informativeText,
              QStringLiteral("Будет удалён контакт «Гараж», номер 5-40-12."));
    ExpectDatabase({Example()[0], Example()[1], Example()[3]});
}

// Inside a range of several rows a right click keeps the range, and the
// question counts what goes and names the first few.
TEST_F(TableEditTest, ARightClickInsideARangeKeepsItAndTheQuestionCountsIt) {
    const Rows six = Numbered(6);
    StartOn(six);
    ClickCell(1, 1);
    ShiftClickCell(1, 5);
    ui::StringGrid* grid = Grid();
    const QPoint at = grid->visualRect(grid->model()->index(3, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    Find<QMenu>("PopupMenu1")->hide();
    EXPECT_EQ(grid->SelectionTop(), 1);
    EXPECT_EQ(grid->SelectionBottom(), 5);
    ExpectCurrent(1, 1);

    ui::Dialogs::ClearHistory();
    ui::Dialogs::PrimeAnswer(QMessageBox::No);
    Choose("N18");
    ASSERT_EQ(ui::Dialogs::History().size(), 1u);
    EXPECT_EQ(ui::Dialogs::History()[0].informativeText,
              QStringLiteral("Будут удалены 5 контактов: «Контакт 01», «Контакт 02», «Контакт 03» "
                             "и ещё 2."));
    ExpectDatabase(six);
}

TEST(DeletionDetails, CountsInRussian) {
    const struct {
        std::size_t count;
        const char* word;
    } cases[] = {{1, "контакт"},     {2, "контакта"},    {4, "контакта"}, {5, "контактов"},
                 {11, "контактов"},  {12, "контактов"},  {21, "контакт"}, {22, "контакта"},
                 {111, "контактов"}, {1000, "контактов"}};
    for (const auto& c : cases) EXPECT_EQ(ui::ContactsWord(c.count), QString::fromUtf8(c.word));
    EXPECT_EQ(ui::DeletionDetails({{"", ""}}),
              QStringLiteral("Будет удалён контакт без названия, без номера."));
}

// The added contact's row is scrolled into view and marked; the current
// cell and the boxes stay as the listing leaves them.
TEST_F(TableEditTest, TheAddedContactsRowIsShownAndMarked) {
    StartOn(Numbered(60));
    ClickCell(1, 2);
    const QString edit3 = Edit("Edit3")->text();
    Edit("Edit1")->setText(QStringLiteral("Яблоко"));
    Edit("Edit2")->setText(QStringLiteral("9-99-99"));
    Click("BitBtn1");
    ASSERT_EQ(Errors(), std::vector<QString>());
    ui::StringGrid* grid = Grid();
    ASSERT_EQ(Cell(1, 61), QStringLiteral("Яблоко"));
    const QRect row = grid->visualRect(grid->model()->index(60, 1));
    EXPECT_TRUE(grid->viewport()->rect().contains(row)) << "row 61 out of sight";
    auto* mark = grid->viewport()->findChild<QFrame*>(QStringLiteral("RowMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->geometry().top(), row.top());
    ExpectCurrent(1, 2);
    EXPECT_EQ(Edit("Edit3")->text(), edit3);
    QTRY_VERIFY_WITH_TIMEOUT(
        grid->viewport()->findChild<QFrame*>(QStringLiteral("RowMark")) == nullptr,
        ui::kRowMarkMs + 2000);
}

// Enter in either box of the new contact presses "Добавить".
TEST_F(TableEditTest, EnterInTheNewContactsBoxesAdds) {
    StartOn(Example());
    Rows all = Example();
    for (const char* box : {"Edit1", "Edit2"}) {
        SCOPED_TRACE(box);
        Edit("Edit1")->setText(QStringLiteral("Цех %1").arg(QString::fromLatin1(box)));
        Edit(box)->setFocus();
        QTest::keyClick(Edit(box), Qt::Key_Return);
        all.push_back({Edit("Edit1")->text(), Edit("Edit2")->text()});
        EXPECT_EQ(ReadFile(path_), DatabaseBytes(all));
    }
    // The keypad's Enter too.
    Edit("Edit1")->setText(QStringLiteral("Цех Z"));
    QTest::keyClick(Edit("Edit1"), Qt::Key_Enter, Qt::KeypadModifier);
    all.push_back({QStringLiteral("Цех Z"), Edit("Edit2")->text()});
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(all));
}

}  // namespace
}  // namespace unit1_test
