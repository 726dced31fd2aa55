// The exact search of "Поиск" and the as-you-type search of the two search
// boxes, driven by real key presses.
#ifdef _WIN32
#include <windows.h>

#include "database/file_win32.h"
#else
#include <cerrno>

#include "database/file_posix.h"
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

// The search text is the box text before the key with the key's effect
// taken at its end, wherever the caret is and whatever is selected.
TEST_F(SearchTest, SearchTextIgnoresCaretAndSelection) {
    struct Case {
        QString before;
        int caret;
        int selected;  // characters selected from the caret on
        QChar key;     // '\b' is Backspace
        QString boxAfter;
        Rows rows;
    };
    const Case cases[] = {
        // Searches "бу"; the box deletes the first letter.
        {QStringLiteral("бух"), 1, 0, QChar('\b'), QStringLiteral("ух"), Pick({2})},
        // Searches "гара"; the box replaces the selection.
        {QStringLiteral("гар"), 0, 3, QChar(u'а'), QStringLiteral("а"), Pick({3})},
        // Searches "клад" (case-free); the box puts "д" at the start.
        {QStringLiteral("КЛА"), 0, 0, QChar(u'д'), QStringLiteral("дКЛА"), Pick({4})},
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
    }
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
