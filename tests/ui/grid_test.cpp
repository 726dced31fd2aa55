/*
 * Checks a three-column table of names and phones at two levels: the model alone, through its
 * cells and signals, and the widget on screen, through mouse and key events and the pixels it
 * paints. Text goes in as Windows-1251 bytes and is read back either as those bytes or as the
 * characters a view gets. Grid row 0 is the heading and no model row, so grid row n is view row n
 * - 1, and 15 grid rows make 14 model rows. Widget tests compare three things after a step: the
 * SelectCell signals recorded, the current cell and the selected cells. A listing clears the old
 * rows first, then sets the row count and writes the rows inside one batch.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/format/contact_list.h"
#include "ui/table/grid_model.h"
#include "ui/table/string_grid.h"

namespace {

using ui::GridModel;
using ui::StringGrid;
using Cell = std::pair<int, int>;  // (column, row)

// The headings are spelled as bytes because the grid stores bytes; the characters expected from
// them are compared in the tests that read headerData.
const char kNameHeading[] =
    "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5 \xEE\xF0\xE3\xE0\xED\xE8\xE7\xE0\xF6\xE8\xE8";  // Название
                                                                                      // организации
const char kPhoneHeading[] =
    "\xCD\xEE\xEC\xE5\xF0 \xF2\xE5\xEB\xE5\xF4\xEE\xED\xE0";  // Номер телефона

// The row number is part of the text, so a value that lands in the wrong row fails the comparison
// instead of matching by chance.
std::string Name(int row) {
    return "name " + std::to_string(row);
}
std::string Phone(int row) {
    return "phone " + std::to_string(row);
}

// A grid on screen as the window has it: headings, a listing of `listed`
// rows, and every SelectCell it emits recorded.
class GridTest : public ::testing::Test {
protected:
    // The recorder is connected before the grid is shown, so a SelectCell emitted while opening
    // would be caught too. A failed wait for the window is fatal here, and gtest then skips the
    // test body, which could not use a grid that is not on screen.
    void SetUp() override {
        grid_.resize(889, 378);
        grid_.SetCell(1, 0, kNameHeading);
        grid_.SetCell(2, 0, kPhoneHeading);
        QObject::connect(&grid_, &StringGrid::SelectCell, &grid_,
                         [this](int column, int row) { selected_.emplace_back(column, row); });
        grid_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
        grid_.setFocus();
    }

    // Replaces the listing with `count` numbered rows. The old rows are cleared before the batch
    // opens; the new row count and rows reach the view together when it closes.
    void List(int count) {
        grid_.ClearListedRows();
        grid_.BeginUpdate();
        // The heading takes one row, so `count` contacts need count + 1. A short listing leaves
        // the row count alone: List(5) on a new grid keeps 15 rows, and after List(30) it would
        // keep 31. List(30) itself sets 31.
        if (count + 1 > grid_.RowCount() || count + 1 >= 15) {
            grid_.SetRowCount(std::max(count + 1, 15));
        }
        for (int row = 1; row <= count; ++row) grid_.SetListedRow(row, Name(row), Phone(row));
        grid_.EndUpdate();
    }

    // Scrolls the cell into view first, because visualRect is only useful for a mouse event when
    // the cell is inside the viewport. The point holds until the next scroll, so it should be
    // taken right before it is used.
    QPoint CellCenter(int column, int row) {
        const QModelIndex index = grid_.Cells()->CellIndex(column, row);
        grid_.scrollTo(index);
        return grid_.visualRect(index).center();
    }

    // Goes through the viewport, which is where an item view receives its mouse events; positions
    // are relative to it and not to the whole grid.
    void Click(int column, int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid_.viewport(), Qt::LeftButton, modifiers, CellCenter(column, row));
    }

    Cell Current() const { return {grid_.CurrentColumn(), grid_.CurrentRow()}; }

    // The selected cells as (column, row).
    std::set<Cell> Selected() const {
        // A set, so comparisons don't depend on the order in which the selection model lists its
        // indexes. GridRow turns the index's model row into the grid row the tests count in.
        std::set<Cell> cells;
        for (const QModelIndex& index : grid_.selectionModel()->selectedIndexes()) {
            cells.emplace(index.column(), GridModel::GridRow(index));
        }
        return cells;
    }

    // The text shown at a point of the viewport.
    std::string ShownAt(QPoint point) const {
        // A point over no cell gives an invalid index, whose data is empty, so the result is then
        // an empty string.
        return grid_.indexAt(point).data().toString().toStdString();
    }

    StringGrid grid_;
    // Grows through the whole test, also from clicks that only prepare a step, so a test clears it
    // just before the action it wants to judge.
    std::vector<Cell> selected_;
};

// The model tester listens to the model's signals and checks it after each change. It reports a
// breach as a Qt warning, which alone would not fail the test, so the message handler collects the
// warnings and they become failures at the end.
TEST(GridModelTest, KeepsTheModelContractThroughListingsAndRowCountChanges) {
    GridModel model;
    std::vector<QString> problems;
    // A Qt message handler is a plain function pointer, so the lambda may not capture anything; a
    // static pointer is how it reaches the local vector.
    static std::vector<QString>* sink = nullptr;
    sink = &problems;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg) sink->push_back(message);
        });
    {
        // Lives in its own block so that it is gone, and can send no more messages, before the
        // previous handler is put back.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        model.SetCell(1, 0, kNameHeading);
        // Row 40 lies beyond the 15 rows of a new model, so later growth has to include a cell
        // that already holds text.
        model.SetCell(2, 40, "past the end");
        // Grows and shrinks in turn, and goes below the minimum: for 1 no row is written and the
        // model must still have kMinimumRowCount - 1 rows.
        for (const int rows : {31, 21, 15, 2, 1000, 1, 15}) {
            model.ClearListedRows();
            model.BeginUpdate();
            model.SetGridRowCount(rows);
            for (int row = 1; row < rows; ++row) model.SetListedRow(row, Name(row), Phone(row));
            model.EndUpdate();
            EXPECT_EQ(model.rowCount(), std::max(rows, GridModel::kMinimumRowCount) - 1);
        }
        // The same kinds of change outside a batch, where each one has to be announced on its own.
        model.SetGridRowCount(50);
        model.SetCell(0, 3, "3");
    }
    qInstallMessageHandler(previous);
    // Failures are added only after the handler is restored, so reporting them cannot feed back
    // into the collected list.
    for (const QString& problem : problems) ADD_FAILURE() << problem.toStdString();
}

// Storage and display are separate: Cell reads whatever was written, while CellIndex is valid only
// for rows within the row count.
TEST(GridModelTest, RowsPastTheRowCountAreKeptAndShownOnceIncluded) {
    GridModel model;
    EXPECT_EQ(model.GridRowCount(), 15);
    model.SetCell(1, 40, "forty");
    model.SetCell(2, 14, "fourteen");
    EXPECT_EQ(model.Cell(1, 40), "forty");
    EXPECT_EQ(model.rowCount(), 14);

    struct Step {
        int rows;
        bool fortyShown;
    };
    // 41 rows are numbered 0 to 40, so row 40 is just included. At 16 and at 2 it is hidden but
    // its text stays readable, and at 100 it is shown again without being rewritten.
    for (const Step step : {Step{41, true}, Step{16, false}, Step{2, false}, Step{100, true}}) {
        model.SetGridRowCount(step.rows);
        EXPECT_EQ(model.Cell(1, 40), "forty") << step.rows;
        EXPECT_EQ(model.Cell(2, 14), "fourteen") << step.rows;
        const QModelIndex forty = model.CellIndex(1, 40);
        EXPECT_EQ(forty.isValid(), step.fortyShown) << step.rows;
        if (step.fortyShown) {
            EXPECT_EQ(forty.data().toString(), u"forty"_qs);
        }
    }
    // Cells never written, and cells outside the grid, read as empty.
    EXPECT_EQ(model.Cell(0, 5000000), "");
    EXPECT_EQ(model.Cell(3, 1), "");
    EXPECT_EQ(model.Cell(-1, 1), "");
    EXPECT_EQ(model.Cell(1, -1), "");
}

// The listing has no stored length: its end is the first row whose number cell is empty, and
// ClearListedRows returns that row. With nothing listed that is row 1.
TEST(GridModelTest, ClearingStopsAtTheFirstEmptyNumberCell) {
    struct Case {
        const char* what;
        int listed;       // rows 1..listed are listed
        int strayRow;     // a row below them holding a name but no number, 0 for none
        int laterListed;  // a listed row after the stray one, 0 for none
        int expectedStop;
    };
    // In the third case rows 1 to 5 are cleared and row 6, which has a name but no number, ends
    // the run, so the listed row 7 survives. In the last case all 40 rows are cleared although
    // only 15 are shown.
    const Case cases[] = {
        {"nothing listed", 0, 0, 0, 1},
        {"listing only", 5, 0, 0, 6},
        {"stray name after the listing", 5, 6, 7, 6},
        {"listing past the row count", 40, 0, 0, 41},
    };
    for (const Case& c : cases) {
        GridModel model;
        model.SetCell(1, 0, kNameHeading);
        for (int row = 1; row <= c.listed; ++row) model.SetListedRow(row, Name(row), Phone(row));
        if (c.strayRow) model.SetCell(1, c.strayRow, "stray");
        if (c.laterListed) model.SetListedRow(c.laterListed, "later", "later phone");

        EXPECT_EQ(model.ClearListedRows(), c.expectedStop) << c.what;
        for (int row = 1; row < c.expectedStop; ++row) {
            for (int column = 0; column < 3; ++column) {
                EXPECT_EQ(model.Cell(column, row), "") << c.what << " " << column << "," << row;
            }
        }
        EXPECT_EQ(model.Cell(1, 0), kNameHeading) << c.what;
        if (c.strayRow) {
            EXPECT_EQ(model.Cell(1, c.strayRow), "stray") << c.what;
        }
        if (c.laterListed) {
            // SetListedRow writes the row's own number, as text, into column 0, which is what
            // marks the row as listed.
            EXPECT_EQ(model.Cell(0, c.laterListed), std::to_string(c.laterListed)) << c.what;
            EXPECT_EQ(model.Cell(1, c.laterListed), "later") << c.what;
        }
    }
}

// Clearing a range empties every row in it, listed or not, and nothing
// outside it; a range reaching past what was ever written is no error.
TEST(GridModelTest, ClearingARangeEmptiesExactlyItsRows) {
    GridModel model;
    model.SetCell(1, 0, kNameHeading);
    for (int row = 1; row <= 6; ++row) model.SetListedRow(row, Name(row), Phone(row));
    model.SetCell(2, 9, "stray");

    // Starts after row 1 and runs far past the data. Row 9 has no number, so ClearListedRows would
    // never get to it; clearing by range must.
    model.ClearRows(2, 100000);

    EXPECT_EQ(model.Cell(1, 0), kNameHeading);
    EXPECT_EQ(model.Cell(0, 1), "1");
    EXPECT_EQ(model.Cell(1, 1), Name(1));
    // Row 9 held the stray phone and row 10 was never written, so the check covers both kinds of
    // row beyond the listing.
    for (int row = 2; row <= 10; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(model.Cell(column, row), "") << column << "," << row;
    EXPECT_EQ(model.ClearListedRows(), 2) << "the listing now ends after row 1";
}

// Without batching, 10000 rows would mean thousands of signals, each making the view update. A
// batch merges them into at most one insertion or removal and one dataChanged.
TEST(GridModelTest, ListingInOneBatchTellsTheViewOnce) {
    GridModel model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.BeginUpdate();
    model.SetGridRowCount(10001);
    for (int row = 1; row <= 10000; ++row) model.SetListedRow(row, Name(row), Phone(row));
    // One sum is enough because neither count can be negative: zero means that both signals were
    // held back.
    EXPECT_EQ(changed.count() + inserted.count(), 0) << "nothing reported inside the batch";
    model.EndUpdate();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.CellIndex(2, 10000).data().toString(), u"phone 10000"_qs);
    EXPECT_EQ(model.CellIndex(0, 9999).data().toString(), u"9999"_qs);

    // This time the clearing is inside the batch too. Going from 10001 rows to 21 must give one
    // removal, and since the spies are not reset, a dataChanged total of 2 means one more than
    // before.
    model.BeginUpdate();
    model.ClearListedRows();
    model.SetGridRowCount(21);
    for (int row = 1; row <= 20; ++row) model.SetListedRow(row, Name(row), Phone(row));
    model.EndUpdate();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(changed.count(), 2);
    // A reset would also deliver the new rows, but it makes a view drop its selection and current
    // cell, so it must not be used as a shortcut.
    EXPECT_EQ(reset.count(), 0);
}

TEST(GridModelTest, ShowsWindows1251TextAsCharacters) {
    GridModel model;
    model.SetCell(1, 0, kNameHeading);
    model.SetCell(2, 0, kPhoneHeading);
    model.SetListedRow(1, "\xC8\xE2\xE0\xED\xEE\xE2 \xA8\xF1\xE8\xEF", "\xB9 5-55");
    // The length is given explicitly, so the string is exactly these three bytes. The hex escape
    // ends before "z", which is no hex digit.
    model.SetCell(2, 2, std::string("a\x98z", 3));

    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Название организации"_qs);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), u"Номер телефона"_qs);
    EXPECT_EQ(model.CellIndex(1, 1).data().toString(), u"Иванов Ёсип"_qs);
    EXPECT_EQ(model.CellIndex(2, 1).data().toString(), u"№ 5-55"_qs);
    EXPECT_EQ(model.CellIndex(0, 1).data().toString(), u"1"_qs);
    // Byte 0x98 has no character in the code page and must come out as U+0098, neither dropped nor
    // replaced, so the cell keeps three characters.
    EXPECT_EQ(model.CellIndex(2, 2).data().toString(), u"a\u0098z"_qs);
    // The number column is shown but can never be selected or current.
    EXPECT_FALSE(model.CellIndex(0, 1).flags().testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.CellIndex(1, 1).flags().testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(model.CellIndex(1, 1).flags().testFlag(Qt::ItemIsEditable));
}

// However long a field, a cell gives the view (and a screen reader) only
// its start and an ellipsis; the whole text stays there for the program.
TEST(GridModelTest, ALongFieldIsShownAsItsStartWhereverItComesFrom) {
    // The sizes sit on both sides of the limit: a text of exactly `limit` bytes is shown whole,
    // one byte more is already cut, and the 32 MiB one shows that the shown length does not grow
    // with the field.
    const std::size_t limit = GridModel::kShownCharacters;
    const std::string huge(std::size_t{32} << 20, 'n');
    const std::string atLimit(limit, 'p');
    db::ContactList contacts;
    contacts.push_back(huge, atLimit + "q");
    contacts.push_back(atLimit, "5-55");
    GridModel model;
    model.SetCell(1, 0, huge);  // a heading
    // Fills rows 1 and 2 from the contact list; rows 3 and 4 are then written cell by cell, so
    // both sources of text go through the same checks.
    model.ShowContacts(contacts, {}, true);
    model.SetListedRow(3, huge, atLimit);  // written one by one
    model.SetCell(2, 4, huge);

    const struct {
        int column, row;
        std::size_t size;  // of the whole text
    } cells[] = {
        {1, 1, huge.size()}, {2, 1, limit + 1}, {1, 2, limit},       {2, 2, 4},
        {1, 3, huge.size()}, {2, 3, limit},     {2, 4, huge.size()},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        // Size and content must both report the whole field; only what the view asks for is
        // shortened.
        EXPECT_EQ(model.CellSize(c.column, c.row), c.size);
        EXPECT_EQ(model.Cell(c.column, c.row).size(), c.size);
        const bool cut = c.size > limit;
        for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)}) {
            const QString shown = model.CellIndex(c.column, c.row).data(role).toString();
            // A cut text has `limit` characters and the ellipsis. For the phone of limit + 1 bytes
            // that is the same length as the uncut text, so only the check for the ellipsis below
            // tells the two apart.
            EXPECT_EQ(static_cast<std::size_t>(shown.size()), cut ? limit + 1 : c.size);
            EXPECT_EQ(shown.endsWith(QChar(0x2026)), cut);
        }
    }
    const QString heading = model.headerData(1, Qt::Horizontal).toString();
    EXPECT_EQ(static_cast<std::size_t>(heading.size()), limit + 1);
    // CellText takes its own limit: with 10 it gives ten characters and the ellipsis.
    EXPECT_EQ(model.CellText(1, 1, 10), u"nnnnnnnnnn\u2026"_qs);
}

TEST_F(GridTest, OpensWithFifteenRowsTheFirstDataCellCurrentAndTheLayoutFixed) {
    // The window's font for the table; sizes must not follow it.
    QFont font = grid_.font();
    font.setPixelSize(16);
    font.setBold(true);
    grid_.setFont(font);
    QApplication::processEvents();

    EXPECT_EQ(grid_.RowCount(), 15);
    EXPECT_EQ(Current(), Cell(1, 1));
    EXPECT_EQ(Selected(), std::set<Cell>({{1, 1}}));
    // The first data cell is current from the start, but nobody chose it, so no SelectCell may
    // have been emitted.
    EXPECT_TRUE(selected_.empty());

    const QHeaderView* columns = grid_.horizontalHeader();
    // Cells of 50, 524 and 287 by 24 px, each with its 1 px grid line.
    EXPECT_EQ(columns->sectionSize(0), 51);
    EXPECT_EQ(columns->sectionSize(1), 525);
    EXPECT_EQ(columns->sectionSize(2), 288);
    EXPECT_EQ(columns->height(), 25);
    EXPECT_EQ(grid_.rowHeight(0), 25);
    EXPECT_EQ(grid_.rowHeight(13), 25);
    EXPECT_FALSE(grid_.verticalHeader()->isVisible());
    // The columns take 51 + 525 + 288 = 864 px of the 889 px width, which leaves 25 px for the
    // frame and a vertical scroll bar, so nothing needs to scroll sideways.
    EXPECT_FALSE(grid_.horizontalScrollBar()->isVisible());
    EXPECT_EQ(grid_.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(columns->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(grid_.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(grid_.accessibleName().isEmpty());
}

// SelectCell reports presses on data cells and not only changes of the current cell, so a second
// click on the same cell has to be recorded as well.
TEST_F(GridTest, ClickOnADataCellReportsItAlsoWhenAlreadyCurrent) {
    List(5);
    struct Step {
        Cell click;
        bool reported;
        Cell current;
    };
    const Step steps[] = {
        {{1, 3}, true, {1, 3}},   {{1, 3}, true, {1, 3}},    // the current cell again
        {{2, 5}, true, {2, 5}},   {{2, 10}, true, {2, 10}},  // an empty row past the listing
        {{0, 4}, false, {2, 10}},  // the number column never becomes current
    };
    for (const Step& step : steps) {
        selected_.clear();
        Click(step.click.first, step.click.second);
        const std::vector<Cell> expected =
            step.reported ? std::vector<Cell>{step.click} : std::vector<Cell>{};
        EXPECT_EQ(selected_, expected) << step.click.first << "," << step.click.second;
        EXPECT_EQ(Current(), step.current);
        EXPECT_EQ(Selected(), std::set<Cell>({step.current}));
    }
    // A double click is two presses: the cell is reported again.
    selected_.clear();
    QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, CellCenter(1, 2));
    EXPECT_EQ(selected_, std::vector<Cell>({{1, 2}}));
}

TEST_F(GridTest, RightClickOpensTheMenuWithoutMovingTheCurrentCell) {
    List(5);
    Click(2, 3);
    selected_.clear();
    grid_.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menu(&grid_, &QWidget::customContextMenuRequested);
    // Through the window, so that the window system's context-menu event
    // follows the press as it does for a user.
    const QPoint point = grid_.viewport()->mapTo(&grid_, CellCenter(1, 5));
    // A window takes positions relative to itself, and the grid is the top-level widget here,
    // which is why the viewport point was mapped to the grid.
    QTest::mouseClick(grid_.windowHandle(), Qt::RightButton, {}, point);
    EXPECT_EQ(menu.count(), 1);
    EXPECT_TRUE(selected_.empty());
    EXPECT_EQ(Current(), Cell(2, 3));
}

TEST_F(GridTest, NavigationKeysReportEveryMoveAndNothingAtTheEdges) {
    List(30);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Cell current;
        bool reported;
    };
    // The steps form one walk from (1, 1), each starting where the one before ended, so their
    // order matters. List(30) makes row 30 the last one, where Down has nowhere to go. For Page
    // Down, 378 / 24 is 15 rows, less one for the heading, so it goes from row 1 to row 15.
    const Step steps[] = {
        {Qt::Key_Down, {}, {1, 2}, true},
        {Qt::Key_Right, {}, {2, 2}, true},
        {Qt::Key_Right, {}, {2, 2}, false},
        {Qt::Key_Up, {}, {2, 1}, true},
        {Qt::Key_Up, {}, {2, 1}, false},
        {Qt::Key_Left, {}, {1, 1}, true},
        {Qt::Key_Left, {}, {1, 1}, false},  // the number column is not a stop
        {Qt::Key_End, {}, {2, 1}, true},
        {Qt::Key_Home, {}, {1, 1}, true},
        {Qt::Key_End, Qt::ControlModifier, {2, 30}, true},
        {Qt::Key_Down, {}, {2, 30}, false},
        {Qt::Key_Home, Qt::ControlModifier, {1, 1}, true},
        {Qt::Key_PageDown, {}, {1, 1 + 378 / 24 - 1}, true},
        {Qt::Key_PageUp, {}, {1, 1}, true},
    };
    for (const Step& step : steps) {
        selected_.clear();
        QTest::keyClick(&grid_, step.key, step.modifiers);
        EXPECT_EQ(Current(), step.current) << QKeySequence(step.key).toString().toStdString();
        const std::vector<Cell> expected =
            step.reported ? std::vector<Cell>{step.current} : std::vector<Cell>{};
        EXPECT_EQ(selected_, expected) << QKeySequence(step.key).toString().toStdString();
    }
}

TEST_F(GridTest, PageDownMovesByTheRowsInView) {
    List(100);
    const int inView = grid_.viewport()->height() / 24;
    QTest::keyClick(&grid_, Qt::Key_PageDown);
    EXPECT_EQ(Current(), Cell(1, 1 + inView));
    // The current cell is scrolled into view.
    const QRect rect = grid_.visualRect(grid_.Cells()->CellIndex(1, 1 + inView));
    // Being current is not enough: the whole cell, not just a part of it, has to be visible after
    // the page step.
    EXPECT_TRUE(grid_.viewport()->rect().contains(rect));
}

TEST_F(GridTest, ShiftClickShiftArrowAndDragWidenTheRangeWithoutReporting) {
    List(10);
    Click(1, 2);
    selected_.clear();

    // The current cell is the fixed corner of the range and Shift moves only the opposite one, so
    // columns 1 to 2 and rows 2 to 4 are selected while (1, 2) stays current.
    Click(2, 4, Qt::ShiftModifier);
    EXPECT_EQ(Current(), Cell(1, 2));
    EXPECT_EQ(Selected(), std::set<Cell>({{1, 2}, {2, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}}));

    // The moving corner goes from (2, 4) to (2, 3) and then to (1, 3), which leaves two cells of
    // column 1.
    QTest::keyClick(&grid_, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&grid_, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Current(), Cell(1, 2));
    EXPECT_EQ(Selected(), std::set<Cell>({{1, 2}, {1, 3}}));
    EXPECT_TRUE(selected_.empty());

    // A drag from (2, 6) to (1, 8): only the press reports.
    QTest::mousePress(grid_.viewport(), Qt::LeftButton, {}, CellCenter(2, 6));
    QTest::mouseMove(grid_.viewport(), CellCenter(2, 7));
    QTest::mouseMove(grid_.viewport(), CellCenter(1, 8));
    // Over the number column the drag keeps to the data columns.
    QTest::mouseMove(grid_.viewport(), CellCenter(0, 8));
    QTest::mouseRelease(grid_.viewport(), Qt::LeftButton, {}, CellCenter(0, 8));
    EXPECT_EQ(selected_, std::vector<Cell>({{2, 6}}));
    EXPECT_EQ(Current(), Cell(2, 6));
    EXPECT_EQ(Selected(), std::set<Cell>({{1, 6}, {2, 6}, {1, 7}, {2, 7}, {1, 8}, {2, 8}}));

    // A plain click or arrow key ends the range.
    QTest::keyClick(&grid_, Qt::Key_Down);
    // Down counts from the current cell (2, 6), where the drag began, and not from (1, 8), where
    // it ended.
    EXPECT_EQ(Selected(), std::set<Cell>({{2, 7}}));
}

TEST_F(GridTest, CurrentCellStaysOnItsRowWhileItExistsAndMovesUpWhenItGoes) {
    struct Case {
        int before;  // rows listed first
        Cell current;
        int after;  // rows listed next
        Cell expectedCurrent;
        bool reported;
    };
    // With 20 rows listed the grid has 21, so row 25 is gone and the current cell moves to row 20
    // in the same column. Listing nothing goes back to 15 rows, hence row 14. Going from 16 to 15
    // removes just the current row.
    const Case cases[] = {
        {30, {1, 12}, 20, {1, 12}, false}, {30, {2, 25}, 20, {2, 20}, true},
        {30, {1, 25}, 10, {1, 25}, false},  // 31 rows stay, row 25 is empty now
        {40, {2, 40}, 0, {2, 14}, true},   {16, {1, 16}, 15, {1, 15}, true},
    };
    for (const Case& c : cases) {
        // Each listing sets the row count once, as the window does.
        grid_.ClearListedRows();
        grid_.BeginUpdate();
        grid_.SetRowCount(c.before + 1);
        for (int row = 1; row <= c.before; ++row) grid_.SetListedRow(row, Name(row), Phone(row));
        grid_.EndUpdate();
        Click(c.current.first, c.current.second);
        selected_.clear();

        const int stop = grid_.ClearListedRows();
        EXPECT_EQ(stop, c.before + 1);
        grid_.BeginUpdate();
        // Follows the rule the fixture uses, except that an empty listing returns to 15 rows: 15
        // contacts or more set count + 1, and a listing of 1 to 14 keeps the rows there are.
        if (c.after + 1 >= 15 || c.after == 0) {
            grid_.SetRowCount(c.after >= 15 ? c.after + 1 : (c.after == 0 ? 15 : grid_.RowCount()));
        }
        for (int row = 1; row <= c.after; ++row) grid_.SetListedRow(row, Name(row), Phone(row));
        // The row count may already have been lowered here, but the current cell is settled only
        // when the batch closes; otherwise it could jump for a row that is about to be listed
        // again.
        EXPECT_TRUE(selected_.empty()) << "nothing moves before the update ends";
        grid_.EndUpdate();

        const std::vector<Cell> expected =
            c.reported ? std::vector<Cell>{c.expectedCurrent} : std::vector<Cell>{};
        EXPECT_EQ(selected_, expected) << c.before << " then " << c.after;
        EXPECT_EQ(Current(), c.expectedCurrent) << c.before << " then " << c.after;
        EXPECT_EQ(Selected(), std::set<Cell>({c.expectedCurrent}));
        // The view's own focus is on the same cell.
        EXPECT_EQ(grid_.currentIndex(),
                  grid_.Cells()->CellIndex(c.expectedCurrent.first, c.expectedCurrent.second));
    }
}

TEST_F(GridTest, CurrentCellReportsTheLastRowWhenARowCountOutsideABatchRemovesIt) {
    grid_.SetRowCount(40);
    Click(2, 35);
    selected_.clear();
    // With no batch open the move must be reported before this call returns. 21 rows end at row
    // 20, and the column stays 2.
    grid_.SetRowCount(21);
    EXPECT_EQ(selected_, std::vector<Cell>({{2, 20}}));
    EXPECT_EQ(Current(), Cell(2, 20));
}

// Drags a heading with the mouse from one section's middle to a point.
void DragHeading(QHeaderView* header, int fromLogical, int toX) {
    const int y = header->height() / 2;
    const QPoint from(
        header->sectionViewportPosition(fromLogical) + header->sectionSize(fromLogical) / 2, y);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    const int steps = 10;
    // Moves in small steps because a header starts dragging a section only after the mouse has
    // travelled some distance, and picks the drop place from the moves. At i = 10 the division is
    // exact, so the last move lands on toX.
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(header->viewport(), QPoint(from.x() + (toX - from.x()) * i / steps, y));
    }
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(toX, y));
}

TEST_F(GridTest, DraggedDataColumnsSwapAndWritesStayUnderTheirHeadings) {
    List(3);
    QHeaderView* header = grid_.horizontalHeader();
    // The phone heading dropped onto the name column's left part.
    DragHeading(header, 2, header->sectionViewportPosition(1) + 20);
    // Fatal checks, because everything below assumes that the phone column now stands left of the
    // name column.
    ASSERT_EQ(header->visualIndex(2), 1);
    ASSERT_EQ(header->visualIndex(1), 2);
    EXPECT_EQ(header->visualIndex(0), 0);
    EXPECT_EQ(header->sectionSize(1), 525) << "each column keeps its width";
    EXPECT_EQ(header->sectionSize(2), 288);

    // Under the name heading, wherever it is now, a write to column 1.
    grid_.SetListedRow(2, "written after", "phone after");
    grid_.SetCell(1, 3, "set cell");
    // Both points are taken from the sections' present places, 10 px in from the left edge, so
    // they follow the columns after the swap.
    const int nameX = header->sectionViewportPosition(1) + 10;
    const int phoneX = header->sectionViewportPosition(2) + 10;
    EXPECT_EQ(header->model()
                  ->headerData(header->logicalIndexAt(nameX), Qt::Horizontal)
                  .toString()
                  .toStdString(),
              u"Название организации"_qs.toStdString());
    // rowViewportPosition counts view rows, so view row 1 is grid row 2 and view row 2 is grid row
    // 3.
    const int y2 = grid_.rowViewportPosition(1) + 5;
    const int y3 = grid_.rowViewportPosition(2) + 5;
    EXPECT_EQ(ShownAt({nameX, y2}), "written after");
    EXPECT_EQ(ShownAt({phoneX, y2}), "phone after");
    EXPECT_EQ(ShownAt({nameX, y3}), "set cell");
    EXPECT_EQ(ShownAt({phoneX, y3}), Phone(3));

    // Clicks and keys report logical columns; Right and Left follow the screen.
    Click(1, 1);
    EXPECT_EQ(selected_.back(), Cell(1, 1));
    // The phone column is now to the left of the name column, so Left goes from logical column 1
    // to 2.
    QTest::keyClick(&grid_, Qt::Key_Left);
    EXPECT_EQ(Current(), Cell(2, 1));
    QTest::keyClick(&grid_, Qt::Key_Left);
    EXPECT_EQ(Current(), Cell(2, 1)) << "the number column is the left edge";
    QTest::keyClick(&grid_, Qt::Key_Home);
    EXPECT_EQ(Current(), Cell(2, 1)) << "Home goes to the first column on screen";
}

TEST_F(GridTest, NumberColumnStaysFirst) {
    QHeaderView* header = grid_.horizontalHeader();
    struct Case {
        const char* what;
        int logical;
        int toX;
        std::vector<int> order;  // logical columns from left to right after it
    };
    // The cases build on each other: the second leaves the order 0, 2, 1 and the third brings it
    // back. x = 5 lies inside the 51 px number column, and a heading dropped there becomes the
    // first data column instead.
    const Case cases[] = {
        {"number heading dragged right", 0, header->sectionViewportPosition(2) + 200, {0, 1, 2}},
        {"phone heading dragged onto the number column", 2, 5, {0, 2, 1}},
        {"name heading dragged onto the number column", 1, 5, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        DragHeading(header, c.logical, c.toX);
        const std::vector<int> order = {header->logicalIndex(0), header->logicalIndex(1),
                                        header->logicalIndex(2)};
        EXPECT_EQ(order, c.order) << c.what;
    }
    // Also when the program itself moves it.
    header->moveSection(0, 2);
    // The header has accepted the move by its own rules, so the grid must put the number column
    // back afterwards.
    EXPECT_EQ(header->visualIndex(0), 0);
}

// The box around every pixel of `image` inside `area` that differs from
// `background`, relative to the area's top left corner.
QRect InkBox(const QImage& image, const QRect& area, const QColor& background) {
    // Starts as a null rectangle, and uniting that with the first differing pixel gives just that
    // pixel. When nothing differs the result stays empty, which callers test before they use its
    // edges.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
        }
    }
    return box.translated(-area.topLeft());
}

TEST_F(GridTest, PaintsFixedAndDataCellsInTheirColoursWithTextAtTheMargin) {
    // A small font, so that text placed anywhere but at the top would show.
    QFont font = grid_.font();
    font.setPixelSize(10);
    grid_.setFont(font);
    grid_.SetCell(1, 0, "H");
    grid_.SetListedRow(1, "H", "phone");
    // 200 wide letters cannot fit in the 287 px phone cell, which the check for cut text below
    // relies on.
    grid_.SetListedRow(2, "name", std::string(200, 'W'));
    Click(1, 3);  // the selection is elsewhere
    grid_.clearFocus();
    QApplication::processEvents();
    const QImage body = grid_.viewport()->grab().toImage();
    const QImage heading = grid_.horizontalHeader()->viewport()->grab().toImage();
    const QPalette palette = grid_.palette();
    const QColor base = palette.color(QPalette::Base);
    const QColor button = palette.color(QPalette::Button);
    GridModel* model = grid_.Cells();

    const QRect number = grid_.visualRect(model->CellIndex(0, 1));
    const QRect name = grid_.visualRect(model->CellIndex(1, 1));
    // Sampled at the bottom right corner because the text starts at the top left, so a short text
    // leaves only background there.
    EXPECT_EQ(body.pixelColor(number.right() - 1, number.bottom() - 1), button);
    EXPECT_EQ(body.pixelColor(name.right() - 1, name.bottom() - 1), base);
    EXPECT_EQ(heading.pixelColor(heading.width() - 30, 3), button)
        << "the heading row is a fixed row";

    // An "H" starts 2 px from the left and its top 2 px below the cell's top
    // plus the font's own room above capitals; a pixel either way for hinting.
    const QFontMetrics metrics(font);
    const int capTop = 2 + metrics.ascent() - metrics.capHeight();
    const QRect ink = InkBox(body, name, base);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.left(), 2, 1);
    EXPECT_NEAR(ink.top(), capTop, 1);
    const QRect headingCell(grid_.horizontalHeader()->sectionViewportPosition(1), 0, 524, 24);
    const QRect headingInk = InkBox(heading, headingCell, button);
    ASSERT_FALSE(headingInk.isEmpty());
    EXPECT_NEAR(headingInk.left(), 2, 1);
    EXPECT_NEAR(headingInk.top(), capTop, 1);

    // A text wider than its cell is cut at the border, not ended with an
    // ellipsis: ink reaches the cell's last pixels, none spills over.
    const QRect phone = grid_.visualRect(model->CellIndex(2, 2));
    const QRect phoneInk = InkBox(body, phone, base);
    EXPECT_GE(phoneInk.right(), phone.width() - 4);
    const QRect nextRow = grid_.visualRect(model->CellIndex(2, 3));
    // Row 3 has no phone, so ink in it could only be text that wrapped or ran over from row 2.
    EXPECT_TRUE(InkBox(body, nextRow, base).isEmpty());
}

TEST_F(GridTest, CellHeightSetsEveryRowAndTheHeadingRowAndThePageStep) {
    List(40);
    // The height is given without the grid line, so 37 makes rows of 38 px. View row 30 is checked
    // too, because rows out of sight must follow as well.
    grid_.SetCellHeight(37);
    QApplication::processEvents();
    EXPECT_EQ(grid_.CellHeight(), 37);
    EXPECT_EQ(grid_.rowHeight(0), 38);
    EXPECT_EQ(grid_.rowHeight(30), 38);
    EXPECT_EQ(grid_.horizontalHeader()->height(), 38);
    // Page Down moves by the rows that fit in the view at their new height.
    const int page = grid_.viewport()->height() / 38;
    QTest::keyClick(&grid_, Qt::Key_PageDown);
    EXPECT_EQ(Current(), Cell(1, 1 + page));

    grid_.SetCellHeight(24);
    QApplication::processEvents();
    EXPECT_EQ(grid_.rowHeight(0), 25);
    EXPECT_EQ(grid_.horizontalHeader()->height(), 25);
}

TEST_F(GridTest, LayoutColumnsComeBackAfterTheyWereMovedAndResized) {
    QHeaderView* columns = grid_.horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // moveSection takes positions on screen and resizeSection takes logical columns: the phone
    // column goes to position 1, then the name column gets 100 px and the phone column 300.
    columns->moveSection(2, 1);
    columns->resizeSection(1, 100);
    columns->resizeSection(2, 300);
    ASSERT_EQ(columns->logicalIndex(1), 2);
    grid_.RestoreLayoutColumns();
    for (int column = 0; column < 3; ++column) EXPECT_EQ(columns->logicalIndex(column), column);
    EXPECT_EQ(columns->sectionSize(0), 51);
    EXPECT_EQ(columns->sectionSize(1), 525);
    EXPECT_EQ(columns->sectionSize(2), 288);
}

// Alternating rows: every second data row in the alternate base colour, the
// number column still in the button face.
TEST_F(GridTest, AlternatingRowsPaintEverySecondDataRow) {
    List(4);
    QPalette palette = grid_.palette();
    // A colour of the test's own, so the alternate rows cannot happen to match the base colour of
    // the platform's palette.
    palette.setColor(QPalette::AlternateBase, QColor(200, 220, 240));
    grid_.setPalette(palette);
    grid_.setAlternatingRowColors(true);
    // Moves the selection to an empty row, since its highlight would otherwise cover the colours
    // sampled in rows 1 to 3.
    Click(1, 10);
    grid_.clearFocus();
    QApplication::processEvents();
    const QImage body = grid_.viewport()->grab().toImage();
    GridModel* model = grid_.Cells();
    const auto colourAt = [&](int column, int row) {
        const QRect cell = grid_.visualRect(model->CellIndex(column, row));
        return body.pixelColor(cell.right() - 1, cell.bottom() - 1);
    };
    // Alternation counts view rows from 0, so grid rows 1 and 3 get the base colour and row 2 the
    // alternate one.
    EXPECT_EQ(colourAt(1, 1), palette.color(QPalette::Base));
    EXPECT_EQ(colourAt(2, 2), palette.color(QPalette::AlternateBase));
    EXPECT_EQ(colourAt(1, 3), palette.color(QPalette::Base));
    EXPECT_EQ(colourAt(0, 2), palette.color(QPalette::Button));
}

// On screen the table paints a huge field like any other: cut at the cell.
TEST_F(GridTest, PaintsAHugeFieldLikeAnyOther) {
    // 64 MiB in one cell: the paint has to work from the start of the text, as laying out the
    // whole of it would take far too long.
    grid_.SetListedRow(1, std::string(std::size_t{64} << 20, 'W'), "5-55");
    grid_.SetListedRow(2, "name", "phone");
    const QImage body = grid_.viewport()->grab().toImage();
    const QRect name = grid_.visualRect(grid_.Cells()->CellIndex(1, 1));
    const QRect ink = InkBox(body, name, grid_.palette().color(QPalette::Base));
    EXPECT_GE(ink.right(), name.width() - 4) << "the start fills the cell";
    // The short phone beside the huge name must still be found and read as usual.
    EXPECT_EQ(ShownAt(CellCenter(2, 1)), "5-55");
}

}  // namespace
