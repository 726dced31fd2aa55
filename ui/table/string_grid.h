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
#include <vector>

#include "database/format/contact_index.h"

namespace db {
class ContactList;
}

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

    // Groups many writes into one update of the view instead of one per
    // cell. Calls nest; the last EndUpdate refreshes.
    void BeginUpdate();
    void EndUpdate();

    // BeginUpdate for a scope, EndUpdate at its end, also when the scope
    // ends with an error.
    class Update {
    public:
        explicit Update(StringGrid* grid) : grid_(grid) { grid_->BeginUpdate(); }
        ~Update() { grid_->EndUpdate(); }
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;

    private:
        StringGrid* grid_;
    };

    // ---- listings ------------------------------------------------------
    //
    // A listing and a search result show the contacts of a list held
    // elsewhere, which must stay valid (its content may change only before
    // the next listing) while they are shown; nothing is copied.

    // The full listing: rows 1 to n show the n contacts in order. From 15
    // contacts on the table gets exactly one row per contact; with fewer
    // the row count stays. The rows before must have been emptied
    // (ClearShownRows).
    void ShowListing(const db::ContactList& contacts);

    // A search result: rows 1 to n emptied (n the contacts read, listed or
    // not), what earlier listings showed emptied too, and the contacts at
    // `matches` listed from row 1. A result longer than the table grows it,
    // so that no row found lies out of sight.
    void ShowResult(const db::ContactList& contacts, std::vector<db::ContactIndex> matches);
    // The same, with `matches` held elsewhere like the contacts, valid (and
    // unchanged) while the result is shown.
    void ShowResultAt(const db::ContactList& contacts,
                      const std::vector<db::ContactIndex>& matches);

    // Empties the listed rows, and also rows that an earlier, longer listing
    // left behind a gap (after Close on a file that another program had
    // shortened), so that a listing never stands above rows of contacts
    // that are not in it.
    void ClearShownRows();

    // Empties the listed rows: from row 1, while the number cell is not
    // empty, sets the row's three cells to empty. Returns the first row
    // whose number cell was empty.
    int ClearListedRows();

    // Sets the three cells of rows first to last to empty, whether they are
    // listed or not. Same effect as SetCell with an empty text on each.
    void ClearRows(int first, int last);
    // The same for a range counted in contacts, which may pass the rows a
    // table can have.
    void ClearRows(std::size_t first, std::size_t last);

    // A cell's text as characters, at most `limit` of them and an ellipsis
    // for the rest: what a box can take of a field of any length.
    QString CellText(int column, int row, std::size_t limit) const;
    // A cell's length in bytes, without a copy.
    std::size_t CellSize(int column, int row) const;

    // The current cell, (1, 1) at first; column 1 or 2, row 1 or more.
    int CurrentColumn() const;
    int CurrentRow() const;
    // Makes (column, row) the current cell, alone in the selection, and
    // shows it; the selection handler learns of it as of a click.
    void SetCurrentCell(int column, int row);

    // The first and last row of the selected range, the current cell's
    // row among them.
    int SelectionTop() const;
    int SelectionBottom() const;

    // The height of every cell, the heading row's too, without the grid
    // line: 24 px at first, for the window's own font.
    void SetCellHeight(int pixels);
    int CellHeight() const;

    // The columns as the layout has them: number, name, phone from the
    // left, at their first widths.
    void RestoreLayoutColumns();

    // The cells of the table: the view's model, as the table fills it.
    GridModel* Cells() const;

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

    void NoteRowsWritten(int lastRow);
    // The steps of a result around its listing: the rows shown before
    // emptied, and the table grown to every row found.
    void ClearForResult(const db::ContactList& contacts);
    void GrowForResult();

    GridModel* model_;
    // One past the last row a listing or result wrote since the table was
    // last emptied.
    int rowsWritten_ = 1;
    // The cell the program and the selection handler know as current, and
    // the far corner of the selected range (equal to current_ when only the
    // current cell is selected). The view's own current index follows them.
    CellPos current_{1, 1};
    CellPos anchor_{1, 1};
    bool dragging_ = false;
    bool fixingColumns_ = false;
};

}  // namespace ui
