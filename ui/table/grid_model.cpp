/*
 * Supplies a three-column table model whose texts are worked out on request instead of stored per
 * cell. A read looks first at the cells written one by one, then at a range of rows that point
 * into a contact list held elsewhere. Writes and listings change those two stores and widen one
 * pending range of changed rows, which goes to the view at once or, inside an update, when the
 * outermost one ends. Methods take grid rows, where row 0 is the heading; only the Qt overrides
 * and the signals use model rows, one lower.
 */
#include "ui/table/grid_model.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "database/format/contact_list.h"
#include "ui/common/cp1251_boundary.h"

namespace ui {
namespace {

// One bit per column: with three columns this is (1 << 3) - 1 = 7.
constexpr unsigned kAllColumns = (1u << GridModel::kColumnCount) - 1;
// Being the largest size_t, it fails the bounds check against any contact list, so one test covers
// both a missing match and a list that has shrunk.
constexpr std::size_t kNoContact = std::numeric_limits<std::size_t>::max();

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The result may point into `digits`, the overlay or the contact list, so it lasts no longer than
// the buffer passed in and the next change to either store. Sixteen characters are enough, as a
// positive int has at most ten digits.
std::string_view GridModel::CellView(int column, int row, char (&digits)[16]) const {
    if (column < 0 || column >= kColumnCount || row < 0) return {};
    if (const auto it = overlay_.find(row);
        it != overlay_.end() && (it->second.written & (1u << column)) != 0)
        return it->second.text[static_cast<std::size_t>(column)];
    if (!Listed(row)) return {};
    // Row 1 is entry 0. With matches {4, 9}, row 2 is entry 1 and shows contact 9, while its
    // number cell still reads 2.
    const auto entry = static_cast<std::size_t>(row - 1);
    std::size_t i = kNoContact;
    if (all_)
        i = entry;
    else if (entry < matches_->size())
        i = (*matches_)[entry];
    // A list that a failed read emptied shows no rows, not even their
    // numbers: a numbered row would stand for a contact that is not there.
    if (contacts_ == nullptr || i >= contacts_->size()) return {};
    if (column == 0) {
        const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
        return {digits, static_cast<std::size_t>(end - digits)};
    }
    return column == 1 ? contacts_->name(i) : contacts_->phone(i);
}

bool GridModel::ListedContact(int row, std::size_t* index) const {
    // One overlay cell is enough to disown the whole row, even if its other cells still show the
    // contact's fields.
    if (!Listed(row) || contacts_ == nullptr || overlay_.contains(row)) return false;
    const auto entry = static_cast<std::size_t>(row - 1);
    const std::size_t i =
        all_ ? entry : (entry < matches_->size() ? (*matches_)[entry] : kNoContact);
    if (i >= contacts_->size()) return false;
    *index = i;
    return true;
}

std::string GridModel::Cell(int column, int row) const {
    char digits[16];
    return std::string(CellView(column, row, digits));
}

std::size_t GridModel::CellSize(int column, int row) const {
    char digits[16];
    return CellView(column, row, digits).size();
}

std::string_view GridModel::FieldBytes(int column, int row) const {
    // Only the number column's text lives in `digits`.
    if (column < 1) return {};
    char digits[16];
    return CellView(column, row, digits);
}

QString GridModel::CellText(int column, int row, std::size_t limit) const {
    char digits[16];
    return FromCp1251Start(CellView(column, row, digits), limit);
}

void GridModel::SetCell(int column, int row, std::string_view text) {
    if (column < 0 || column >= kColumnCount || row < 0) return;
    // Writing an empty text into a row that holds none changes nothing.
    if (text.empty() && !Listed(row) && !overlay_.contains(row)) return;
    OverlayRow& cells = overlay_[row];
    cells.text[static_cast<std::size_t>(column)].assign(text);
    // The bit, not the text, makes the overlay win in CellView, so an empty text written into a
    // listed row hides the contact's field.
    cells.written |= 1u << column;
    MarkChanged(row, row);
}

void GridModel::SetListedRow(int row, std::string_view name, std::string_view phone) {
    if (row < 0) return;
    OverlayRow& cells = overlay_[row];
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
    cells.text[0].assign(digits, end);
    cells.text[1].assign(name);
    cells.text[2].assign(phone);
    cells.written = kAllColumns;
    MarkChanged(row, row);
}

void GridModel::ShowContacts(const db::ContactList& contacts, std::vector<db::ContactIndex> matches,
                             bool all) {
    // List may still copy rows of the previous listing through the old matches_, which can be
    // ownMatches_, so that vector is replaced only afterwards. Until then matches_ points at the
    // parameter, and must be turned to the member before this returns.
    List(contacts, matches, all);
    ownMatches_ = std::move(matches);
    matches_ = &ownMatches_;
}

void GridModel::ShowContactsAt(const db::ContactList& contacts,
                               const std::vector<db::ContactIndex>& matches) {
    List(contacts, matches, false);
}

void GridModel::List(const db::ContactList& contacts, const std::vector<db::ContactIndex>& matches,
                     bool all) {
    const std::size_t count = all ? contacts.size() : matches.size();
    // The cap one below the largest int leaves room for listingLast_ + 1 without overflow.
    const int rows = static_cast<int>(std::min<std::size_t>(
        count, static_cast<std::size_t>(std::numeric_limits<int>::max() - 1)));
    // Rows of an earlier listing below this one keep their texts.
    if (listingFirst_ <= listingLast_ && listingLast_ > rows)
        KeepListedRows(std::max(listingFirst_, rows + 1), listingLast_);
    // Old overlay cells in these rows would hide the new contacts. Row 0, the headings, is left
    // alone, and with no rows the range is empty.
    overlay_.erase(overlay_.lower_bound(1), overlay_.upper_bound(rows));
    contacts_ = &contacts;
    matches_ = &matches;
    all_ = all;
    listingFirst_ = 1;
    listingLast_ = rows;
    // Clearing or overwriting rows later leaves this count as it is; only the next listing sets
    // it.
    listedRows_ = rows;
    if (rows > 0) MarkChanged(1, rows);
}

void GridModel::KeepListedRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            const auto it = overlay_.find(row);
            // Tested per cell, since a row may have one column overwritten and the others still
            // coming from the listing. CellView needs the old listing bounds and pointers here, so
            // callers change those only after this returns.
            if (it != overlay_.end() && (it->second.written & (1u << column)) != 0) continue;
            char digits[16];
            const std::string_view text = CellView(column, row, digits);
            OverlayRow& cells = overlay_[row];
            cells.text[static_cast<std::size_t>(column)].assign(text);
            cells.written |= 1u << column;
        }
    }
}

int GridModel::ClearListedRows() {
    int row = 1;
    for (;;) {
        const auto it = overlay_.find(row);
        if (it != overlay_.end() && (it->second.written & 1u) != 0) {
            if (it->second.text[0].empty()) break;
            ++row;
            continue;
        }
        if (!Listed(row)) break;
        // Every listed row has its number: go on to the next row written
        // one by one, or past the listing.
        const auto next = overlay_.upper_bound(row);
        // Jumping between overlay rows spares a step per listed row. With rows 1 to 5 listed and
        // an empty number written in row 3, the walk goes from 1 to 3, stops, clears rows 1 and 2
        // and returns 3.
        row =
            next != overlay_.end() && next->first <= listingLast_ ? next->first : listingLast_ + 1;
    }
    if (row > 1) ClearRows(1, row - 1);
    return row;
}

void GridModel::ClearRows(int first, int last) {
    first = std::max(first, 0);
    // Rows holding nothing hold empty texts already.
    const int stored = std::max(overlay_.empty() ? -1 : overlay_.rbegin()->first,
                                listingFirst_ <= listingLast_ ? listingLast_ : -1);
    // Bounding the range by the last row that holds anything keeps the reported change small; with
    // nothing stored the bound is -1 and the call ends below.
    last = std::min(last, stored);
    if (first > last) return;
    overlay_.erase(overlay_.lower_bound(first), overlay_.upper_bound(last));
    if (listingFirst_ <= listingLast_ && first <= listingLast_ && last >= listingFirst_) {
        // The listing is one unbroken range, so it can only be cut at its ends. Clearing rows 4 to
        // 6 of a listing of 1 to 10 moves 7 to 10 into the overlay and leaves 1 to 3 listed.
        if (first > listingFirst_ && last < listingLast_) {
            // A gap inside the listing: the rows below it are kept as texts.
            KeepListedRows(last + 1, listingLast_);
            listingLast_ = first - 1;
        } else if (first > listingFirst_) {
            listingLast_ = first - 1;
        } else if (last < listingLast_) {
            listingFirst_ = last + 1;
        } else {
            listingFirst_ = 1;
            listingLast_ = 0;
        }
    }
    MarkChanged(first, last);
}

void GridModel::SetGridRowCount(int rows) {
    gridRows_ = std::max(rows, kMinimumRowCount);
    if (!InUpdate()) Publish();
}

void GridModel::BeginUpdate() {
    ++updateDepth_;
}

void GridModel::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) Publish();
}

void GridModel::MarkChanged(int firstRow, int lastRow) {
    // An empty range is replaced, not merged, or its resting value 1 would pull the start up to
    // row 1. Otherwise the range spans all writes: rows 3 and 900 are reported as 3 to 900.
    changedFirst_ = changedFirst_ > changedLast_ ? firstRow : std::min(changedFirst_, firstRow);
    changedLast_ = std::max(changedLast_, lastRow);
    if (!InUpdate()) Publish();
}

void GridModel::Publish() {
    if (gridRows_ > shownGridRows_) {
        // Growing from 15 to 20 grid rows inserts model rows 14 to 18. The shown count changes
        // between the begin and end calls because rowCount answers from it.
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
    // Rows beyond the shown count have no model index. Their texts stay stored and are read once
    // the rows are inserted.
    const int last = std::min(changedLast_, shownGridRows_ - 1);
    // Emptied before the signals go out, so that a write made by a connected slot starts a range
    // of its own.
    changedFirst_ = 1;
    changedLast_ = 0;
    // The heading row has no model index, so its change is reported through the header.
    if (first == 0) emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    const int firstData = std::max(first, 1);
    if (firstData <= last) {
        emit dataChanged(CellIndex(0, firstData), CellIndex(kColumnCount - 1, last),
                         {Qt::DisplayRole});
    }
}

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
            return CellText(index.column(), GridRow(index), kShownCharacters);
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
            // The header's texts are the cells of grid row 0, so writing a heading is an ordinary
            // SetCell.
            return CellText(section, 0, kShownCharacters);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
        default:
            return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The number column is fixed: shown, never selected or current.
    if (index.column() == 0) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace ui
