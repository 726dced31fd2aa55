// The full listing of the database in the table, the count label, and the
// copying of the selected cell into the delete boxes.
#include <QHeaderView>
#include <algorithm>
#include <ostream>
#include <string>

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

using ListingTest = MainWindowTest;

struct SizeCase {
    int contacts;
    int rowCount;
    friend void PrintTo(const SizeCase& c, std::ostream* os) {
        *os << c.contacts << " contacts, " << c.rowCount << " rows";
    }
};

class ListingSizeTest : public MainWindowTest, public ::testing::WithParamInterface<SizeCase> {};

// Up to 14 contacts fit the 14 empty rows the table opens with; from 15 on
// the table has exactly one row per contact.
TEST_P(ListingSizeTest, ListsEveryContactNumberedAndSizesTheTable) {
    const SizeCase c = GetParam();
    const Rows entries = Numbered(c.contacts);
    UseDatabase(entries);
    Start();
    EXPECT_EQ(Errors(), std::vector<QString>());
    EXPECT_EQ(Grid()->RowCount(), c.rowCount);
    EXPECT_EQ(Grid()->model()->rowCount(), c.rowCount - 1);
    ExpectRows(entries, c.rowCount - 1);
    EXPECT_EQ(Label("Label5")->text(), Count(c.contacts));
    EXPECT_EQ(Label("Label5")->width(), Label("Label5")->sizeHint().width());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListingSizeTest,
                         ::testing::Values(SizeCase{0, 15}, SizeCase{14, 15}, SizeCase{15, 16},
                                           SizeCase{16, 17}),
                         [](const auto& param) { return std::to_string(param.param.contacts); });

struct RelistCase {
    int first;
    int second;
    int rowCount;
    friend void PrintTo(const RelistCase& c, std::ostream* os) {
        *os << c.first << " then " << c.second << " contacts, " << c.rowCount << " rows";
    }
};

class RelistTest : public MainWindowTest, public ::testing::WithParamInterface<RelistCase> {};

// A shorter listing empties the rows the longer one left; the table shrinks
// to it only when it still has 15 contacts or more.
TEST_P(RelistTest, ShorterListingEmptiesTheRestAndSizesTheTable) {
    const RelistCase c = GetParam();
    const QString path = UseDatabase(Numbered(c.first));
    Start();
    ASSERT_EQ(Grid()->RowCount(), c.first + 1);
    const Rows second = Numbered(c.second, QStringLiteral("Другой "));
    WriteFile(path, DatabaseBytes(second));
    Form().ShowAllContacts();
    EXPECT_EQ(Grid()->RowCount(), c.rowCount);
    ExpectRows(second, std::max(c.first, c.second));
    EXPECT_EQ(Label("Label5")->text(), Count(c.second));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RelistTest,
                         ::testing::Values(RelistCase{30, 20, 21}, RelistCase{30, 10, 31},
                                           RelistCase{20, 30, 31}),
                         [](const auto& param) {
                             return std::to_string(param.param.first) + "Then" +
                                    std::to_string(param.param.second);
                         });

struct CursorCase {
    int relisted;
    int currentRow;
    bool boxesFollow;
    friend void PrintTo(const CursorCase& c, std::ostream* os) {
        *os << c.relisted << " relisted, current row " << c.currentRow
            << (c.boxesFollow ? ", boxes follow" : "");
    }
};

class CurrentCellTest : public MainWindowTest, public ::testing::WithParamInterface<CursorCase> {};

// The current cell stays on its row while the row exists; only when the
// table has become shorter does it move up to the last listed row, and the
// delete boxes then follow it, so they never name a contact not shown.
TEST_P(CurrentCellTest, KeepsItsRowOrFollowsTheTableUp) {
    const CursorCase c = GetParam();
    const QString path = UseDatabase(Numbered(30));
    Start();
    ClickCell(1, 25);
    ASSERT_EQ(Edit("Edit3")->text(), QStringLiteral("Контакт 25"));
    WriteFile(path, DatabaseBytes(Numbered(c.relisted, QStringLiteral("Новый "))));
    Form().ShowAllContacts();
    EXPECT_EQ(Grid()->CurrentRow(), c.currentRow);
    EXPECT_EQ(Grid()->CurrentColumn(), 1);
    if (c.boxesFollow) {
        EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Новый %1").arg(c.currentRow));
        EXPECT_EQ(Edit("Edit4")->text(), QStringLiteral("1-00-%1").arg(c.currentRow));
    } else {
        EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Контакт 25"));
        EXPECT_EQ(Edit("Edit4")->text(), QStringLiteral("1-00-25"));
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, CurrentCellTest,
                         ::testing::Values(CursorCase{31, 25, false},  // longer
                                           CursorCase{30, 25, false},  // as long
                                           CursorCase{10, 25, false},  // the table keeps 31 rows
                                           CursorCase{20, 20, true},   // shorter: moves up
                                           CursorCase{15, 15, true}),
                         [](const auto& param) {
                             return "Relisted" + std::to_string(param.param.relisted);
                         });

TEST_F(ListingTest, ClickedCellAndTheOneRightOfItGoIntoTheDeleteBoxes) {
    UseDatabase(Example());
    Start();
    struct Case {
        int column;
        int row;
        QString edit3;
        QString edit4;
    };
    const Case cases[] = {
        {1, 2, QStringLiteral("Бухгалтерия"), QStringLiteral("2-31-15")},
        {2, 3, QStringLiteral("5-40-12"), QString()},  // nothing right of the phone
        {1, 7, QString(), QString()},                  // past the listing
        {1, 4, QStringLiteral("Склад"), QStringLiteral("3-07-15")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ClickCell(c.column, c.row);
        EXPECT_EQ(Edit("Edit3")->text(), c.edit3);
        EXPECT_EQ(Edit("Edit4")->text(), c.edit4);
        EXPECT_EQ(Grid()->CurrentColumn(), c.column);
        EXPECT_EQ(Grid()->CurrentRow(), c.row);
    }
}

TEST_F(ListingTest, ClickingTheCurrentCellAgainCopiesItAgain) {
    UseDatabase(Example());
    Start();
    ClickCell(1, 3);
    Edit("Edit3")->setText(QStringLiteral("что-то другое"));
    Edit("Edit4")->clear();
    ClickCell(1, 3);
    EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Гараж"));
    EXPECT_EQ(Edit("Edit4")->text(), QStringLiteral("5-40-12"));
}

TEST_F(ListingTest, MovingWithTheKeysCopiesEachNewCell) {
    UseDatabase(Example());
    Start();
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Down);
    EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(Edit("Edit4")->text(), QStringLiteral("2-31-15"));
    QTest::keyClick(Grid(), Qt::Key_Right);
    EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("2-31-15"));
    EXPECT_EQ(Edit("Edit4")->text(), QString());
}

// After the user swaps the two data columns by their headings, a listing
// still puts the names under the name heading, and a click on a name still
// fills the boxes with the name and its phone.
TEST_F(ListingTest, SwappedColumnsKeepNamesUnderTheNameHeading) {
    const QString path = UseDatabase(Example());
    Start();
    ui::StringGrid* grid = Grid();
    QHeaderView* header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(1), header->visualIndex(2));
    ASSERT_EQ(header->visualIndex(2), 1);

    Rows entries = Example();
    entries.push_back({QStringLiteral("Цех"), QStringLiteral("4-44-44")});
    WriteFile(path, DatabaseBytes(entries));
    Form().ShowAllContacts();

    for (int visual = 1; visual <= 2; ++visual) {
        const int x = header->sectionViewportPosition(header->logicalIndex(visual)) + 10;
        const QString heading =
            grid->model()->headerData(header->logicalIndexAt(x), Qt::Horizontal).toString();
        for (int row = 1; row <= 5; ++row) {
            const QModelIndex shown =
                grid->indexAt(QPoint(x, grid->rowViewportPosition(row - 1) + 5));
            const Entry& e = entries[static_cast<std::size_t>(row - 1)];
            EXPECT_EQ(shown.data().toString(), heading == NameHeading() ? e.name : e.phone)
                << "visual column " << visual << " row " << row;
        }
    }
    ClickCell(1, 5);
    EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Цех"));
    EXPECT_EQ(Edit("Edit4")->text(), QStringLiteral("4-44-44"));
}

TEST_F(ListingTest, ListingAfterASearchFillsFromRowOneAgain) {
    UseDatabase(Example());
    Start();
    Type(Edit("Edit5"), QStringLiteral("б"));
    ASSERT_EQ(Table(3)[2], (std::vector<QString>{QString(), QString(), QString()}));
    Form().ShowAllContacts();
    ExpectRows(Example(), 14);
}

// The file has gone when the list is shown again: the rows are emptied, the
// error is shown and the count keeps telling the last listing's number.
TEST_F(ListingTest, MissingFileEmptiesTheRowsAndKeepsTheCount) {
    const QString path = UseDatabase(Example());
    Start();
    ASSERT_TRUE(QFile::remove(path));
    Click("BitBtn2");  // Cancel, then the listing
    EXPECT_EQ(Errors(), Only(QStringLiteral("File not found.")));
    ExpectRows({}, 14);
    EXPECT_EQ(Label("Label5")->text(), Count(4));
    EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), NameHeading());
}

}  // namespace
}  // namespace unit1_test
