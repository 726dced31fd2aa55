// The window as a user makes it larger, and the table's look as chosen:
// more rows in a taller or maximised window, alternate rows that can be
// told apart, the font dialog opened on the table's font.
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QScreen>

#include "tests/ui/unit1_fixture.h"

namespace unit1_test {
namespace {

class WindowFillTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        UseDatabase(Numbered(60));
        Start();
    }

    // The last row the table shows whole.
    int LastWholeRow() {
        ui::StringGrid* grid = Grid();
        const int bottom = grid->viewport()->height() - 1;
        int row = grid->rowAt(bottom);
        if (row < 0) return grid->model()->rowCount();
        if (grid->rowViewportPosition(row) + grid->rowHeight(row) > bottom + 1) --row;
        return row + 1;  // model row r is grid row r + 1
    }
};

TEST_F(WindowFillTest, ATallerOrMaximisedWindowShowsMoreRows) {
    const int rowsAtFirst = LastWholeRow();
    EXPECT_EQ(rowsAtFirst, 14);
    Form().resize(Form().width(), Form().height() + 250);
    QApplication::processEvents();
    EXPECT_EQ(Grid()->height(), 378 + 250);
    EXPECT_EQ(LastWholeRow(), 14 + 250 / Grid()->rowHeight(0));

    Form().showMaximized();
    QTRY_VERIFY(Form().isMaximized());
    QApplication::processEvents();
    const int height = Form().screen()->availableGeometry().height();
    if (height > Form().minimumSizeHint().height()) {
        EXPECT_GT(Grid()->height(), 378);
        EXPECT_GT(LastWholeRow(), rowsAtFirst);
    }
    // The width stays, and the strip right of it takes the rest.
    EXPECT_EQ(Grid()->width(), 889);
}

// With alternate colours on, row 2's cells differ from row 1's on the
// default palette, in the picture the table draws.
TEST_F(WindowFillTest, AlternateRowsCanBeToldApart) {
    ui::StringGrid* grid = Grid();
    const QPalette& palette = grid->palette();
    EXPECT_GE(std::abs(palette.color(QPalette::Base).lightness() -
                       palette.color(QPalette::AlternateBase).lightness()),
              12);
    grid->setAlternatingRowColors(true);
    grid->clearSelection();
    grid->clearFocus();
    QApplication::processEvents();
    const QImage picture = grid->viewport()->grab().toImage();
    const int x = grid->columnViewportPosition(1) + grid->columnWidth(1) - 5;
    const auto colourOfRow = [&](int modelRow) {
        return picture.pixelColor(x, grid->rowViewportPosition(modelRow) + 3);
    };
    EXPECT_NE(colourOfRow(2), colourOfRow(3));
    EXPECT_EQ(colourOfRow(2), colourOfRow(4));
}

// The dialog starts on the family and size the table is drawn in, though
// the table names a stand-in family and a pixel height.
TEST_F(WindowFillTest, TheFontDialogOpensOnTheTablesFont) {
    const QFont table = Grid()->font();
    const QFontInfo drawn(table);
    QFontDialog dialog(ui::Dialogs::FontDialogStart(table));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QFont offered = dialog.currentFont();
    EXPECT_EQ(offered.family(), drawn.family());
    EXPECT_EQ(offered.pointSize(), qRound(drawn.pointSizeF()));
    EXPECT_EQ(offered.bold(), drawn.bold());
    EXPECT_EQ(offered.italic(), drawn.italic());
    dialog.hide();
}

}  // namespace
}  // namespace unit1_test
