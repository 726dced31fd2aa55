// The exact search of "Поиск" and the as-you-type search of the two search
// boxes, driven by real key presses.
#include <QApplication>
#include <QClipboard>
#include <functional>

#ifdef _WIN32
#include <windows.h>

#include "database/platform/file_win32.h"
#else
#include <cerrno>

#include "database/platform/file_posix.h"
#endif

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

class SearchTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path_ = UseDatabase(Example());
        Start();
    }

    static Rows Pick(std::initializer_list<int> contacts) {
        const Rows all = Example();
        Rows picked;
        for (int i : contacts) picked.push_back(all[static_cast<std::size_t>(i - 1)]);
        return picked;
    }

    QString path_;
};

// The worked example, one key after another: each key searches with the box
// text as it was before the key, and then the box takes the key.
TEST_F(SearchTest, WorkedExampleKeyByKey) {
    struct Step {
        const char* box;
        QChar key;  // '\b' is Backspace
        QString boxAfter;
        Rows rows;
        int found;
        int count;  // what Label5 tells
    };
    const Step steps[] = {
        {"Edit5", QChar(u'б'), QStringLiteral("б"), Pick({1, 2}), 2, 4},
        {"Edit5", QChar(u'и'), QStringLiteral("би"), Pick({1}), 1, 4},
        {"Edit5", QChar('\b'), QStringLiteral("б"), Pick({1, 2}), 2, 4},
        {"Edit5", QChar('\b'), QString(), Pick({1, 2, 3, 4}), 0, 4},
        {"Edit6", QChar('1'), QStringLiteral("1"), Pick({1, 2, 3, 4}), 4, 4},
        {"Edit6", QChar('5'), QStringLiteral("15"), Pick({1, 2, 4}), 3, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QString::fromLatin1(s.box), s.boxAfter).toStdString());
        QLineEdit* box = Edit(s.box);
        if (s.key == QChar('\b'))
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            Type(box, s.key);
        EXPECT_EQ(box->text(), s.boxAfter);
        ExpectRows(s.rows, 14);
        EXPECT_EQ(Label("Label6")->text(), Found(s.found));
        EXPECT_EQ(Label("Label6")->width(), Label("Label6")->sizeHint().width());
        EXPECT_EQ(Label("Label5")->text(), Count(s.count));
        EXPECT_EQ(Grid()->RowCount(), 15);
    }
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
}

// With the caret inside the text or part of it selected, the key searches
// as it always did, and the table then follows the text the box holds.
TEST_F(SearchTest, ResultFollowsTheBoxWhereverTheCaretAndSelectionAre) {
    struct Case {
        QString before;
        int caret;
        int selected;  // characters selected from the caret on
        QChar key;     // '\b' is Backspace
        QString boxAfter;
        Rows rows;
        int found;
    };
    const Case cases[] = {
        // The box deletes the first letter: the result is that of "ух".
        {QStringLiteral("бух"), 1, 0, QChar('\b'), QStringLiteral("ух"), Pick({2}), 1},
        // The box replaces the selection: the result is that of "а".
        {QStringLiteral("гар"), 0, 3, QChar(u'а'), QStringLiteral("а"), Pick({1, 2, 3, 4}), 4},
        // The box puts "д" at the start: nothing holds "дКЛА".
        {QStringLiteral("КЛА"), 0, 0, QChar(u'д'), QStringLiteral("дКЛА"), Pick({}), 0},
        // All selected and deleted: an empty box over the whole list.
        {QStringLiteral("бух"), 0, 3, QChar('\b'), QString(), Example(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        QLineEdit* box = Edit("Edit5");
        box->setText(c.before);
        box->setCursorPosition(c.caret);
        if (c.selected > 0) box->setSelection(c.caret, c.selected);
        if (c.key == QChar('\b'))
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            Type(box, c.key);
        EXPECT_EQ(box->text(), c.boxAfter);
        ExpectRows(c.rows, 14);
        EXPECT_EQ(Label("Label6")->text(), Found(c.found));
    }
}

// Changes without a character key: paste (Ctrl+V, Shift+Insert), cut
// (Ctrl+X), the Delete key and the box's own undo each leave the table
// showing the result for the text in the box. Names compare case-free.
TEST_F(SearchTest, PasteCutDeleteAndUndoLeaveTheTableMatchingTheBox) {
    QLineEdit* box = Edit("Edit5");
    box->setFocus();
    struct Step {
        const char* what;
        std::function<void()> act;
        QString boxAfter;
        Rows rows;
    };
    const Step steps[] = {
        {"Ctrl+V",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("ГАР"));
             QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral("ГАР"), Pick({3})},
        {"Home, Delete",
         [&] {
             QTest::keyClick(box, Qt::Key_Home);
             QTest::keyClick(box, Qt::Key_Delete);
         },
         QStringLiteral("АР"), Pick({3})},
        {"Ctrl+Z", [&] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); },
         QStringLiteral("ГАР"), Pick({3})},
        {"Ctrl+A, Ctrl+X",
         [&] {
             QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
         },
         QString(), Example()},
        {"Shift+Insert",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("лад"));
             QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
         },
         QStringLiteral("лад"), Pick({4})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(box->text(), step.boxAfter);
        ExpectRows(step.rows, 14);
        const int found = step.boxAfter.isEmpty() ? 0 : static_cast<int>(step.rows.size());
        EXPECT_EQ(Label("Label6")->text(), Found(found));
    }
    // Nothing searched changed the file.
    EXPECT_EQ(ReadFile(path_), DatabaseBytes(Example()));
}

// In the phone box characters that went in compare exactly, as a typed one
// does, and a change that only took characters away case-free, as
// Backspace does.
TEST_F(SearchTest, PhoneBoxFollowsWithTheComparisonOfTypingOrBackspace) {
    const Rows lettered = {{QStringLiteral("Касса"), QStringLiteral("ДОБ 12")},
                           {QStringLiteral("Склад"), QStringLiteral("доб 34")}};
    WriteFile(path_, DatabaseBytes(lettered));
    QLineEdit* box = Edit("Edit6");
    box->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("доб x"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    ExpectRows({}, 14);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Delete);  // "добx": nothing either way
    ExpectRows({}, 14);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Delete);  // "доб", case-free
    EXPECT_EQ(box->text(), QStringLiteral("доб"));
    ExpectRows(lettered, 14);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("ДО"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);  // "ДО" pasted: exact
    ExpectRows({lettered[0]}, 14);
    EXPECT_EQ(Label("Label6")->text(), Found(1));
}

// Enter and Escape are characters of the search text, so they find nothing
// and empty the rows; keys without a character search nothing at all.
TEST_F(SearchTest, EnterAndEscapeSearchOtherKeysDoNot) {
    QLineEdit* box = Edit("Edit5");
    box->setText(QStringLiteral("Склад"));
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_Right}) {
        QTest::keyClick(box, key);
        EXPECT_EQ(Label("Label6")->text(), QString()) << key;
        ExpectRows(Example(), 14);
    }
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);  // select all
    EXPECT_EQ(Label("Label6")->text(), QString());
    EXPECT_EQ(box->selectedText(), box->text());

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Form().ShowAllContacts();
        box->setText(QStringLiteral("Склад"));
        QTest::keyClick(box, key);
        EXPECT_EQ(Label("Label6")->text(), Found(0)) << key;
        ExpectRows({}, 14);
        EXPECT_EQ(box->text(), QStringLiteral("Склад"));
    }
}

// Phones: a typed key compares exactly, Backspace case-free.
TEST_F(SearchTest, PhoneBoxComparesExactlyWhenTypingAndCaseFreeOnBackspace) {
    const Rows lettered = {{QStringLiteral("Касса"), QStringLiteral("ДОБ 12")},
                           {QStringLiteral("Склад"), QStringLiteral("доб 34")}};
    WriteFile(path_, DatabaseBytes(lettered));
    QLineEdit* box = Edit("Edit6");
    Type(box, QStringLiteral("до"));
    ExpectRows({lettered[1]}, 14);
    Type(box, QChar(u'x'));
    ExpectRows({}, 14);
    QTest::keyClick(box, Qt::Key_Backspace);  // "до" again, now case-free
    ExpectRows(lettered, 14);
    EXPECT_EQ(Label("Label6")->text(), Found(2));
}

// A character without a Windows-1251 byte searches nothing and never gets
// into a box; nor can it be set or pasted into any box.
TEST_F(SearchTest, CharactersOutsideTheCodePageNeverEnterABox) {
    QLineEdit* box = Edit("Edit5");
    box->setText(QStringLiteral("Гар"));
    Type(box, QChar(u'ä'));
    Type(box, QChar(u'中'));
    EXPECT_EQ(box->text(), QStringLiteral("Гар"));
    EXPECT_EQ(Label("Label6")->text(), QString());
    ExpectRows(Example(), 14);

    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"}) {
        SCOPED_TRACE(name);
        QLineEdit* edit = Edit(name);
        edit->clear();
        edit->insert(QStringLiteral("Ёж€ä中"));
        EXPECT_EQ(edit->text(), QStringLiteral("Ёж€"));
    }
}

// When the file cannot be read the key is lost with the error: the box does
// not take it and the table and the count stay.
TEST_F(SearchTest, FailedSearchShowsTheErrorAndDropsTheKey) {
    Type(Edit("Edit5"), QChar(u'ж'));
    ASSERT_EQ(Label("Label6")->text(), Found(1));
    ASSERT_TRUE(QFile::remove(path_));
    Type(Edit("Edit5"), QChar(u'а'));
    QTest::keyClick(Edit("Edit6"), Qt::Key_Backspace);
    EXPECT_EQ(Errors(), std::vector<QString>(2, QStringLiteral("File not found.")));
    EXPECT_EQ(Edit("Edit5")->text(), QStringLiteral("ж"));
    EXPECT_EQ(Label("Label6")->text(), Found(1));
    ExpectRows(Pick({3}), 14);
}

// A read that fails once the file is open leaves no contacts read: the
// table shows no rows of contacts then, rather than their numbers alone.
TEST_F(SearchTest, AReadFailingPartWayLeavesNoRowsWithoutTheirContacts) {
    Type(Edit("Edit5"), QChar(u'ж'));
    ASSERT_EQ(Label("Label6")->text(), Found(1));
#ifdef _WIN32
    db::platform::Calls().readFile = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
        ::SetLastError(ERROR_READ_FAULT);
        return FALSE;
    };
#else
    db::platform::Calls().pread = [](int, void*, size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
#endif
    Type(Edit("Edit5"), QChar(u'а'));
    Click("BitBtn3");
    db::platform::Calls() = db::platform::RealCalls();
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Edit("Edit5")->text(), QStringLiteral("ж"));
    EXPECT_EQ(Label("Label6")->text(), Found(1));
    ExpectRows({}, 14);
}

TEST_F(SearchTest, ExactSearchExamples) {
    struct Case {
        QString name;
        QString phone;
        Rows rows;
    };
    const Case cases[] = {
        {QStringLiteral("Гараж"), QStringLiteral("2-15-40"), Pick({1, 3})},
        {QStringLiteral("гараж"), QString(), {}},
        {QStringLiteral("Склад"), QStringLiteral("3-07-15"), Pick({4})},  // once
        {QStringLiteral("Склад "), QString(), {}},
    };
    Type(Edit("Edit6"), QStringLiteral("5"));
    const QString found = Label("Label6")->text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Edit("Edit5")->setText(c.name);
        Edit("Edit6")->setText(c.phone);
        Click("BitBtn3");
        ExpectRows(c.rows, 14);
        // The exact search leaves both counts as they were.
        EXPECT_EQ(Label("Label6")->text(), found);
        EXPECT_EQ(Label("Label5")->text(), Count(4));
    }
    // An empty phone box finds the contacts whose phone is empty.
    WriteFile(path_, DatabaseBytes({Example()[0], {QStringLiteral("Касса"), QString()}}));
    Edit("Edit5")->setText(QStringLiteral("нет такого"));
    Edit("Edit6")->clear();
    Click("BitBtn3");
    ExpectRows({{QStringLiteral("Касса"), QString()}}, 14);
    EXPECT_EQ(Errors(), std::vector<QString>());
}

// The file has grown since the table was last sized (another program wrote
// it): a result longer than the table grows the table so every row found is
// in sight, and the rows up to the contacts' number are still emptied.
TEST_F(SearchTest, ResultLongerThanTheTableGrowsIt) {
    const Rows many = Numbered(40, QStringLiteral("Отдел "));
    WriteFile(path_, DatabaseBytes(many));
    ASSERT_EQ(Grid()->RowCount(), 15);

    Type(Edit("Edit5"), QStringLiteral("о"));
    EXPECT_EQ(Grid()->RowCount(), 41);
    EXPECT_EQ(Grid()->model()->rowCount(), 40);
    ExpectRows(many, 40);
    EXPECT_EQ(Label("Label6")->text(), Found(40));

    // A shorter result keeps the rows; those past it are empty.
    Type(Edit("Edit5"), QStringLiteral("тдел 3"));
    EXPECT_EQ(Grid()->RowCount(), 41);
    Rows thirties;
    for (int i = 30; i <= 39; ++i) thirties.push_back(many[static_cast<std::size_t>(i - 1)]);
    ExpectRows(thirties, 40);

    // The exact search grows it as well.
    Rows same(30, {QStringLiteral("Касса"), QStringLiteral("1")});
    WriteFile(path_, DatabaseBytes(same));
    Form().ShowAllContacts();
    WriteFile(path_, DatabaseBytes(Rows(60, same[0])));
    Edit("Edit5")->setText(QStringLiteral("Касса"));
    Click("BitBtn3");
    EXPECT_EQ(Grid()->RowCount(), 61);
    ExpectRows(Rows(60, same[0]), 60);
}

}  // namespace
}  // namespace unit1_test
