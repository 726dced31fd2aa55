// The cells of the contact table, under the table's view.
//
// Cells are kept as Windows-1251 byte strings, one compact row of three per
// grid row, and turned into characters only for what the view shows. Grid
// rows are the program's: row 0 is the heading row, which the view shows as
// its header, so grid row r is model row r - 1. Storage does not depend on
// the row count: any row may be written, and shrinking the row count hides
// rows without discarding their texts.
//
// Writes inside BeginUpdate/EndUpdate tell the view nothing until the last
// EndUpdate, which reports the new row count as one insertion or removal and
// the changed cells as one range, so a listing of a million rows costs no
// per-row signal.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 3;
    static constexpr int kInitialRowCount = 15;
    // The heading row and one data row, so that a current cell always exists.
    static constexpr int kMinimumRowCount = 2;

    explicit GridModel(QObject* parent = nullptr);

    // Row count including the heading row. Inside an update the new count is
    // what this returns; the view learns it at the last EndUpdate.
    int GridRowCount() const { return gridRows_; }
    void SetGridRowCount(int rows);

    // The text of a cell; empty for a cell never written and for a column or
    // row outside the grid.
    const std::string& Cell(int column, int row) const;
    // Writes outside columns 0-2 or at a negative row are ignored.
    void SetCell(int column, int row, std::string_view text);
    void SetListedRow(int row, std::string_view name, std::string_view phone);

    // From row 1, while the number cell is not empty, empties the row's three
    // cells; returns the first row whose number cell was empty.
    int ClearListedRows();

    // Empties the three cells of rows first to last, whether listed or not.
    void ClearRows(int first, int last);

    void BeginUpdate();
    void EndUpdate();
    bool InUpdate() const { return updateDepth_ > 0; }

    // Grid coordinates of a model index and back.
    static int GridRow(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex CellIndex(int column, int row) const { return index(row - 1, column); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using Row = std::array<std::string, kColumnCount>;

    Row& StoredRow(int row);
    void MarkChanged(int firstRow, int lastRow);
    void Publish();

    std::vector<Row> rows_;
    int gridRows_ = kInitialRowCount;
    // The row count the view has been told of.
    int shownGridRows_ = kInitialRowCount;
    int updateDepth_ = 0;
    // Changed grid rows not yet reported; empty when first > last.
    int changedFirst_ = 1;
    int changedLast_ = 0;
};

}  // namespace ui
