// Adding a contact and deleting contacts from the bottom panel.
#include <ostream>

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

using EditTest = MainWindowTest;

// Already in name order, with room between the two for a name such as "Гараж". Tests that expect
// these rows unchanged after a sorting write depend on that order.
const Rows kTwo = {{QStringLiteral("Бухгалтерия"), QStringLiteral("2-31-15")},
                   {QStringLiteral("Склад"), QStringLiteral("3-07-15")}};

// Edit1 gives the name and Edit2 the phone, and BitBtn1 adds them. The new contact must land
// between the two old ones both in the table and in the file, not at the end.
TEST_F(EditTest, AddedContactIsListedAtItsSortedPlace) {
    const QString path = UseDatabase(kTwo);
    Start();
    Edit("Edit1")->setText(QStringLiteral("Гараж"));
    Edit("Edit2")->setText(QStringLiteral("5-40-12"));
    Click("BitBtn1");
    EXPECT_EQ(Errors(), std::vector<QString>());
    const Rows sorted = {kTwo[0], {QStringLiteral("Гараж"), QStringLiteral("5-40-12")}, kTwo[1]};
    ExpectRows(sorted, 14);
    EXPECT_EQ(ReadFile(path), DatabaseBytes(sorted));
    EXPECT_EQ(Label("Label5")->text(), Count(3));
    // The boxes keep what was typed.
    EXPECT_EQ(Edit("Edit1")->text(), QStringLiteral("Гараж"));
    EXPECT_EQ(Edit("Edit2")->text(), QStringLiteral("5-40-12"));
}

// The boxes open with sample texts, which are added like any others. The second click adds an
// equal contact again, so duplicates are kept, and "ФИО" sorts after "Склад".
TEST_F(EditTest, AddingTheBoxesAsTheyOpenAddsTheirTextsAsTheyStand) {
    const QString path = UseDatabase(kTwo);
    Start();
    Click("BitBtn1");
    Click("BitBtn1");
    const Rows expected = {kTwo[0],
                           kTwo[1],
                           {QStringLiteral("ФИО"), QStringLiteral("2-22-22")},
                           {QStringLiteral("ФИО"), QStringLiteral("2-22-22")}};
    EXPECT_EQ(ReadFile(path), DatabaseBytes(expected));
    ExpectRows(expected, 14);
}

// Nothing is created and the table is not listed again.
TEST_F(EditTest, AddingToAMissingFileFailsAndCreatesNothing) {
    const QString path = UseDatabase(kTwo);
    Start();
    // The file is removed after the form has listed it, so the table still has rows that a failed
    // addition must leave in place.
    ASSERT_TRUE(QFile::remove(path));
    Click("BitBtn1");
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    EXPECT_FALSE(QFile::exists(path));
    ExpectRows(kTwo, 14);
}

// One answer to the deletion question and whether the contact should then be gone.
struct AnswerCase {
    QMessageBox::StandardButton answer;
    bool deletes;
    // GoogleTest finds this by argument lookup and uses it to print the parameter in failure
    // messages instead of raw bytes.
    friend void PrintTo(const AnswerCase& c, std::ostream* os) {
        *os << "answer " << static_cast<int>(c.answer) << (c.deletes ? ", deletes" : ", keeps");
    }
};

class DeleteAnswerTest : public MainWindowTest, public ::testing::WithParamInterface<AnswerCase> {};

// Only Yes deletes; every answer lists the file again, so a change another
// program made meanwhile shows up.
TEST_P(DeleteAnswerTest, AsksFirstAndListsAfterEveryAnswer) {
    const AnswerCase c = GetParam();
    // The same contact stands twice, not side by side, to show that one confirmed deletion removes
    // every contact with that name.
    const Rows entries = {kTwo[0], kTwo[1], kTwo[0]};
    const QString path = UseDatabase(entries);
    Start();
    ClickCell(1, 1);
    ASSERT_EQ(Edit("Edit3")->text(), QStringLiteral("Бухгалтерия"));
    // Stands for a change made by another program after the table was listed. The added contact
    // has an empty phone and must survive the deletion.
    const Rows changed = {kTwo[0], kTwo[1], kTwo[0], {QStringLiteral("Цех"), QString()}};
    WriteFile(path, DatabaseBytes(changed));

    // The answer has to be primed before the click, because the question is asked while the click
    // is handled.
    ui::Dialogs::PrimeAnswer(c.answer);
    Click("BitBtn2");

    ASSERT_EQ(ui::Dialogs::History().size(), 1u);
    const ui::Dialogs::Shown& asked = ui::Dialogs::History().front();
    EXPECT_EQ(asked.kind, ui::Dialogs::Kind::Question);
    EXPECT_EQ(asked.caption, QStringLiteral("Удаление"));
    EXPECT_EQ(asked.text, QStringLiteral("Подтвердите удаление"));
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);

    // Yes leaves two contacts of the four, "Склад" and "Цех"; the other answers leave all four in
    // the order of the file, unsorted. The expected rows include "Цех", so a delete working from
    // the old listing would fail here.
    const Rows after = c.deletes ? Rows{kTwo[1], {QStringLiteral("Цех"), QString()}} : changed;
    EXPECT_EQ(ReadFile(path), DatabaseBytes(after));
    ExpectRows(after, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(static_cast<int>(after.size())));
}

// The generator turns each answer into a test name, which must be unique within the suite; Cancel
// falls to the default branch.
INSTANTIATE_TEST_SUITE_P(Answers, DeleteAnswerTest,
                         ::testing::Values(AnswerCase{QMessageBox::Yes, true},
                                           AnswerCase{QMessageBox::No, false},
                                           AnswerCase{QMessageBox::Cancel, false}),
                         [](const auto& param) {
                             switch (param.param.answer) {
                                 case QMessageBox::Yes:
                                     return std::string("Yes");
                                 case QMessageBox::No:
                                     return std::string("No");
                                 default:
                                     return std::string("Cancel");
                             }
                         });

// The text of Edit3 is set directly rather than by clicking a cell, so that near misses can be
// tried. A text matching no name leaves the file as it was and is not reported as an error.
TEST_F(EditTest, DeleteComparesTheBoxTextExactly) {
    struct Case {
        QString edit3;
        Rows left;
    };
    // The contact with an empty name makes the empty box a real match: it deletes that contact and
    // no other.
    const Rows entries = {{QString(), QStringLiteral("0-00-00")}, kTwo[0], kTwo[1]};
    const Case cases[] = {
        {QStringLiteral("бухгалтерия"), entries},   // case differs
        {QStringLiteral("Бухгалтерия "), entries},  // trailing space
        {QStringLiteral("2-31-15"), entries},       // a phone, after a click on it
        {QString(), {kTwo[0], kTwo[1]}},            // the empty name
        {QStringLiteral("Склад"), {entries[0], kTwo[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit3.toStdString());
        // Every case begins with the full file again, since an earlier one may have deleted from
        // it.
        const QString path = UseDatabase(entries);
        // The form is started in the first round and kept; later rounds replace the file under it
        // and rely on the deletion reading it afresh.
        if (!form1_) Start();
        Edit("Edit3")->setText(c.edit3);
        ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
        Click("BitBtn2");
        EXPECT_EQ(ReadFile(path), DatabaseBytes(c.left));
        ExpectRows(c.left, 14);
    }
    EXPECT_EQ(Errors(), std::vector<QString>());
}

TEST_F(EditTest, DeletingTheOnlyContactLeavesAnEmptyFile) {
    const QString path = UseDatabase({kTwo[1]});
    Start();
    ClickCell(1, 1);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Click("BitBtn2");
    // No contacts means zero bytes, without a leftover line end.
    EXPECT_EQ(ReadFile(path), std::string());
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(0));
}

// A database file without any write bit counts as read-only: the deletion
// is refused and the file keeps every contact.
TEST_F(EditTest, DeletingFromAReadOnlyFileIsRefused) {
    const QString path = UseDatabase(kTwo);
    Start();
    // The form has already read the file, so the refusal comes from the deletion and not from
    // opening.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // The arguments are column and row, so this picks the name in the second row, "Склад".
    ClickCell(1, 2);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Click("BitBtn2");
    EXPECT_EQ(Errors(), Only(QStringLiteral("File access denied.")));
    EXPECT_EQ(ReadFile(path), DatabaseBytes(kTwo));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A name longer than an edit box holds by default still reaches the delete
// box whole, so deleting it removes it instead of matching nothing.
TEST_F(MainWindowTest, DeletesANameLongerThanABoxUsuallyHolds) {
    // QLineEdit holds 32767 characters by default, so a box left at that limit would cut this name
    // short.
    const QString longName(40000, QChar(u'Щ'));
    const QString path = UseDatabase({{longName, QStringLiteral("1")}, kTwo[1]});
    Start();
    ClickCell(1, 1);
    // Checked before deleting, because with a shortened text the deletion would find no such name.
    ASSERT_EQ(Edit("Edit3")->text().size(), longName.size());

    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Click("BitBtn2");

    EXPECT_EQ(ReadFile(path), DatabaseBytes({kTwo[1]}));
}

// A name longer than Edit3 takes reaches it as its start and an ellipsis;
// deleting it still removes that very contact, never one whose name is that
// start. Once the user changes the box, its text is what counts.
TEST_F(MainWindowTest, DeletesANameTooLongForItsBoxWhole) {
    const QString longName(100000, QChar(u'Щ'));
    // The box shows the first 65536 characters and an ellipsis, 65537 in all, out of 100000.
    const QString shown = longName.first(65536) + QChar(0x2026);
    // This contact's full name equals the text the box shows for the long one. Matching by the box
    // text alone would delete it instead, and the differing phones tell the two apart.
    const Entry decoy{shown.first(65536) + QChar(0x2026), QStringLiteral("2")};
    const Entry huge{longName, QStringLiteral("1")};
    const QString path = UseDatabase({decoy, huge, kTwo[0], kTwo[1]});
    Start();
    const QString inTable = Grid()->model()->index(1, 1).data().toString();
    // A table cell cuts sooner than the box: 4000 characters and one closing character.
    EXPECT_EQ(inTable.size(), 4001);
    EXPECT_TRUE(longName.startsWith(inTable.chopped(1)));

    ClickCell(1, 2);
    EXPECT_EQ(Edit("Edit3")->text(), shown);
    // Phone "1" proves that the long contact was picked, since the name box would look the same
    // for the decoy.
    EXPECT_EQ(Edit("Edit4")->text(), QStringLiteral("1"));
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Click("BitBtn2");
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(ReadFile(path), DatabaseBytes({decoy, kTwo[0], kTwo[1]}));

    // The decoy is now in the first row. Clicking it and then typing another name checks that the
    // edited text replaces the clicked contact: "Склад" goes and the decoy stays.
    ClickCell(1, 1);
    Edit("Edit3")->clear();
    Type(Edit("Edit3"), kTwo[1].name);
    ui::Dialogs::PrimeAnswer(QMessageBox::Yes);
    Click("BitBtn2");
    EXPECT_EQ(ReadFile(path), DatabaseBytes({decoy, kTwo[0]}));
}

}  // namespace
}  // namespace unit1_test
