/*
 * Holds the table's texts and tells the view what changed in them. Writers fill the stored rows
 * and widen one pending range of changed rows; outside an update each such write is published at
 * once, inside one it waits for the outermost end. Publishing first brings the row count the view
 * knows up to date, then reports the range cut to that count. The view then reads back through the
 * model's overrides, where texts are decoded at each request.
 */
#include "ui/grid_model.h"

#include <algorithm>
#include <charconv>

#include "ui/cp1251.h"

namespace ui {
namespace {

// Cell returns a reference, so its empty answer needs a string that outlives the call.
const std::string kEmpty;
// Beyond this the vector grows as rows are written, so that a mistaken huge
// row count does not take the memory at once.
constexpr int kMaximumReservedRows = 1 << 24;

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

// Needs a row of 0 or more. Growth may move the rows, so the reference holds only until the next
// one.
GridModel::Row& GridModel::StoredRow(int row) {
    const auto needed = static_cast<std::size_t>(row) + 1;
    if (rows_.size() < needed) rows_.resize(needed);
    return rows_[static_cast<std::size_t>(row)];
}

const std::string& GridModel::Cell(int column, int row) const {
    if (column < 0 || column >= kColumnCount || row < 0) return kEmpty;
    const auto r = static_cast<std::size_t>(row);
    if (r >= rows_.size()) return kEmpty;
    return rows_[r][static_cast<std::size_t>(column)];
}

void GridModel::SetCell(int column, int row, std::string_view text) {
    if (column < 0 || column >= kColumnCount || row < 0) return;
    // Writing an empty text into a row never stored changes nothing.
    if (text.empty() && static_cast<std::size_t>(row) >= rows_.size()) return;
    StoredRow(row)[static_cast<std::size_t>(column)].assign(text);
    MarkChanged(row, row);
}

void GridModel::SetListedRow(int row, std::string_view name, std::string_view phone) {
    if (row < 0) return;
    Row& cells = StoredRow(row);
    // The largest 32-bit row number has ten digits, so the conversion cannot run out of room and
    // its error code is not looked at.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
    cells[0].assign(digits, end);
    cells[1].assign(name);
    cells[2].assign(phone);
    MarkChanged(row, row);
}

// With numbers in rows 1 to 3 and none in row 4, this empties 1 to 3 and returns 4. Rows after
// such a gap keep their texts; with no gap the result is the number of stored rows.
int GridModel::ClearListedRows() {
    int row = 1;
    const auto stored = static_cast<int>(rows_.size());
    while (row < stored && !rows_[static_cast<std::size_t>(row)][0].empty()) {
        for (std::string& cell : rows_[static_cast<std::size_t>(row)]) cell.clear();
        ++row;
    }
    // The emptied rows keep their strings' room: the listing that usually
    // follows writes into it without allocating again.
    if (row > 1) MarkChanged(1, row - 1);
    return row;
}

void GridModel::ClearRows(int first, int last) {
    first = std::max(first, 0);
    // Rows never stored hold empty texts already.
    last = std::min(last, static_cast<int>(rows_.size()) - 1);
    if (first > last) return;
    for (int row = first; row <= last; ++row)
        for (std::string& cell : rows_[static_cast<std::size_t>(row)]) cell.clear();
    MarkChanged(first, last);
}

void GridModel::SetGridRowCount(int rows) {
    gridRows_ = std::max(rows, kMinimumRowCount);
    // A listing sets the row count before it writes its rows: room for them
    // now spares moving every text at each growth of the vector.
    const auto wanted = static_cast<std::size_t>(std::min(gridRows_, kMaximumReservedRows));
    if (wanted > rows_.capacity()) rows_.reserve(wanted);
    if (!InUpdate()) Publish();
}

void GridModel::BeginUpdate() {
    ++updateDepth_;
}

void GridModel::EndUpdate() {
    // An unmatched call must not take the depth below zero, or the next BeginUpdate would fail to
    // hold signals back.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) Publish();
}

void GridModel::MarkChanged(int firstRow, int lastRow) {
    // An empty range is replaced, not widened: from the resting 1 and 0, a write to row 5 must
    // give 5 to 5, not 1 to 5. A further write to row 9 gives 5 to 9, the rows between included.
    changedFirst_ = changedFirst_ > changedLast_ ? firstRow : std::min(changedFirst_, firstRow);
    changedLast_ = std::max(changedLast_, lastRow);
    if (!InUpdate()) Publish();
}

void GridModel::Publish() {
    if (gridRows_ > shownGridRows_) {
        // Going from 15 grid rows to 20 inserts model rows 14 to 18. The shown count changes
        // between the begin and end calls because rowCount reads it.
        beginInsertRows(QModelIndex(), shownGridRows_ - 1, gridRows_ - 2);
        shownGridRows_ = gridRows_;
        endInsertRows();
    } else if (gridRows_ < shownGridRows_) {
        beginRemoveRows(QModelIndex(), gridRows_ - 1, shownGridRows_ - 2);
        shownGridRows_ = gridRows_;
        endRemoveRows();
    }
    if (changedFirst_ > changedLast_) return;
    const int first = changedFirst_;
    // Changes below the last shown row are dropped: the view reads those texts when the rows are
    // inserted.
    const int last = std::min(changedLast_, shownGridRows_ - 1);
    // Reset before the signals, so that a write made by a connected slot starts a range of its
    // own.
    changedFirst_ = 1;
    changedLast_ = 0;
    if (first == 0) emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    const int firstData = std::max(first, 1);
    if (firstData <= last) {
        emit dataChanged(CellIndex(0, firstData), CellIndex(kColumnCount - 1, last),
                         {Qt::DisplayRole});
    }
}

// Answers with the published count, since the view must not see a new one before the insertion or
// removal is announced. A valid parent has no children, as the table is flat.
int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownGridRows_ - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return FromCp1251(Cell(index.column(), GridRow(index)));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    switch (role) {
        case Qt::DisplayRole:
            return FromCp1251(Cell(section, 0));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
        default:
            return {};
    }
}

// No cell is marked editable, so the view opens no editor of its own.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The number column is fixed: shown, never selected or current.
    if (index.column() == 0) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace ui
