// The cells of the contact table, under the table's view.
//
// Grid rows are the program's: row 0 is the heading row, which the view
// shows as its header, so grid row r is model row r - 1. A cell's text is
// the first of these that has it:
//  - the overlay: cells written one by one (the headings, SetCell,
//    SetListedRow), kept as Windows-1251 byte strings;
//  - the listing: rows listingFirst to listingLast show, in their number,
//    name and phone cells, the row's own number and the fields of a contact
//    of a list held elsewhere (every contact in order, or those at a list of
//    match indices), without copying them; a row whose contact that list
//    no longer holds (a failed read emptied it) shows nothing;
//  - otherwise the empty text.
// Texts are turned into characters only for the cells the view paints, and
// only the first kShownCharacters of a long field. Storage does not depend
// on the row count: any row may be written, and shrinking the row count
// hides rows without discarding their texts.
//
// Writes inside BeginUpdate/EndUpdate tell the view nothing until the last
// EndUpdate, which reports the new row count as one insertion or removal and
// the changed cells as one range, so a listing of a million rows costs one
// signal.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/contact_index.h"
#include "ui/common/cp1251_boundary.h"

namespace db {
class ContactList;
}

namespace ui {

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 3;
    static constexpr int kInitialRowCount = 15;
    // The heading row and one data row, so that a current cell always exists.
    static constexpr int kMinimumRowCount = 2;
    // A longer text is drawn as its start and an ellipsis (cp1251.h).
    static constexpr std::size_t kShownCharacters = ui::kShownCharacters;

    explicit GridModel(QObject* parent = nullptr);

    // Row count including the heading row. Inside an update the new count is
    // what this returns; the view learns it at the last EndUpdate.
    int GridRowCount() const { return gridRows_; }
    void SetGridRowCount(int rows);

    // The text of a cell; empty for a cell never written and for a column or
    // row outside the grid.
    std::string Cell(int column, int row) const;
    // Its length in bytes, without a copy.
    std::size_t CellSize(int column, int row) const;
    // The bytes of a data cell (column 1 or 2) without a copy, valid until
    // the next write to the table; empty for any other cell.
    std::string_view FieldBytes(int column, int row) const;
    // The text as characters, cut to `limit` characters and an ellipsis.
    QString CellText(int column, int row, std::size_t limit) const;
    // Writes outside columns 0-2 or at a negative row are ignored.
    void SetCell(int column, int row, std::string_view text);
    void SetListedRow(int row, std::string_view name, std::string_view phone);

    // Rows 1 to n show the n contacts of `contacts` (all of them when
    // `matches` is null, else those at the indices, in their order), each
    // with its row number: the same texts as SetListedRow on every row.
    // `contacts` must stay valid while the rows show it, and is read again
    // at each paint.
    void ShowContacts(const db::ContactList& contacts, std::vector<db::ContactIndex> matches,
                      bool all);
    // The contacts at `matches`, which like `contacts` are held elsewhere
    // and must stay valid while the rows show them.
    void ShowContactsAt(const db::ContactList& contacts,
                        const std::vector<db::ContactIndex>& matches);

    // The rows the last ShowContacts listed.
    int ListedRows() const { return listedRows_; }

    // Which contact of the list given to ShowContacts row `row` shows: its
    // index there. False for a row that shows no contact of that list (not
    // listed, or written cell by cell since).
    bool ListedContact(int row, std::size_t* index) const;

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
    struct OverlayRow {
        std::array<std::string, kColumnCount> text;
        unsigned written = 0;  // one bit per column
    };
    // A cell's text without a copy where it can be: a view of the overlay
    // or of the contact list, or the row number in `digits`.
    std::string_view CellView(int column, int row, char (&digits)[16]) const;
    bool Listed(int row) const { return row >= listingFirst_ && row <= listingLast_; }
    // The texts of listed rows first to last, moved into the overlay.
    void KeepListedRows(int first, int last);
    // Rows 1 to n show `contacts`, all or those at `matches`, which the
    // model then points at.
    void List(const db::ContactList& contacts, const std::vector<db::ContactIndex>& matches,
              bool all);
    void MarkChanged(int firstRow, int lastRow);
    void Publish();

    std::map<int, OverlayRow> overlay_;
    const db::ContactList* contacts_ = nullptr;
    // The match indices of the listing: the model's own, or a list held
    // elsewhere.
    std::vector<db::ContactIndex> ownMatches_;
    const std::vector<db::ContactIndex>* matches_ = &ownMatches_;
    bool all_ = false;
    int listingFirst_ = 1;
    int listingLast_ = 0;  // no listing when first > last
    int listedRows_ = 0;

    int gridRows_ = kInitialRowCount;
    // The row count the view has been told of.
    int shownGridRows_ = kInitialRowCount;
    int updateDepth_ = 0;
    // Changed grid rows not yet reported; empty when first > last.
    int changedFirst_ = 1;
    int changedLast_ = 0;
};

}  // namespace ui
