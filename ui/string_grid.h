// The contact table: a string grid with a fixed heading row and a fixed
// number column, built on model/view so that a million rows stay quick.
//
// Cells are addressed by (column, row) as the program has always done:
// row 0 is the heading row, shown as the table's header; column 0 is the
// number column. Every cell holds a Windows-1251 byte string, empty when
// never written. Any row may be written, also at or past the row count;
// such texts are kept and shown once the row count includes the row.
// Changing the row count never discards a text.
//
// Columns are addressed logically: when the user drags a data column's
// heading onto the other data column, the two change places on screen and
// writes to column 1 still land under the name heading.
#pragma once

#include <QTableView>
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

class GridModel;

class StringGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 3;

    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    // Row count including the heading row; 15 at first.
    int RowCount() const;
    void SetRowCount(int rows);

    std::string Cell(int column, int row) const;
    void SetCell(int column, int row, std::string_view text);

    // Fast path for a listing: row `row` gets its own number in decimal in
    // column 0, the name in column 1 and the phone in column 2. Same effect
    // as three SetCell calls.
    void SetListedRow(int row, std::string_view name, std::string_view phone);

    // Groups many writes (a whole listing) into one update of the view
    // instead of one per cell. Calls nest; the last EndUpdate refreshes.
    void BeginUpdate();
    void EndUpdate();

    // Empties the listed rows: from row 1, while the number cell is not
    // empty, sets the row's three cells to empty. Returns the first row
    // whose number cell was empty.
    int ClearListedRows();

    // Sets the three cells of rows first to last to empty, whether they are
    // listed or not. Same effect as SetCell with an empty text on each.
    void ClearRows(int first, int last);

    // The current cell, (1, 1) at first; column 1 or 2, row 1 or more.
    // SetCurrentCell keeps the cell inside the data cells and does not emit
    // SelectCell; it selects only that cell.
    int CurrentColumn() const;
    int CurrentRow() const;
    void SetCurrentCell(int column, int row);

    // The height of every cell, the heading row's too, without the grid
    // line: 24 px at first, for the window's own font.
    void SetCellHeight(int pixels);
    int CellHeight() const;

    // The columns as the layout has them: number, name, phone from the
    // left, at their first widths.
    void RestoreLayoutColumns();

    GridModel* gridModel() const;

signals:
    // The current cell is about to become (column, row): a click on a data
    // cell (also the current one) or a navigation key that moves the current
    // cell, or the table moving it up when its row went away. Not emitted for
    // a drag or Shift-click that only widens the selection.
    void SelectCell(int column, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    struct CellPos {
        int column;
        int row;
        bool operator==(const CellPos&) const = default;
    };

    // The data cell under a point of the viewport, kept inside the data
    // columns and the rows that exist; nothing over the number column.
    bool DataCellAt(const QPoint& pos, bool clamp, CellPos* cell) const;
    void PressCell(const CellPos& cell, Qt::KeyboardModifiers modifiers);
    // Shows current_ and anchor_ in the view: the focus on the current cell,
    // the rectangle between the two selected.
    void ShowCursor();
    void KeepNumberColumnFirst();
    void KeepCursorInRows();
    int VisualColumn(int column) const;
    int LogicalColumn(int visual) const;

    GridModel* model_;
    // The cell the program and the selection handler know as current, and
    // the far corner of the selected range (equal to current_ when only the
    // current cell is selected). The view's own current index follows them.
    CellPos current_{1, 1};
    CellPos anchor_{1, 1};
    bool dragging_ = false;
    bool fixingColumns_ = false;
};

}  // namespace ui
