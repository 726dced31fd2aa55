#include "ui/table/string_grid.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "database/format/contact_list.h"
#include "ui/table/grid_model.h"

namespace ui {
namespace {

// The sizes of the cells themselves. The 1 px grid line lies between
// cells, outside these sizes; Qt draws it inside a section, so each section
// is one line wider (or taller) than its cell.
constexpr int kGridLine = 1;
constexpr int kRowHeight = 24 + kGridLine;
constexpr int kHeaderHeight = 24 + kGridLine;
constexpr int kColumnWidths[StringGrid::kColumnCount] = {50 + kGridLine, 524 + kGridLine,
                                                         287 + kGridLine};
// Text starts this far from a cell's left and top edges.
constexpr int kTextMargin = 2;
constexpr int kFirstDataVisual = 1;
// The table keeps a heading row and 14 empty rows until a listing needs
// more; from 15 contacts on it has exactly one row per contact.
constexpr int kListingGrowsFrom = 15;
constexpr int kLastDataVisual = StringGrid::kColumnCount - 1;

// One line, cut at the cell's border rather than elided.
void DrawCellText(QPainter* painter, const QRect& cell, const QString& text) {
    painter->setClipRect(cell, Qt::IntersectClip);
    painter->drawText(cell.adjusted(kTextMargin, kTextMargin, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QColor GridLineColor(const QWidget* widget, const QStyle* style) {
    QStyleOption option;
    option.initFrom(widget);
    return QColor::fromRgba(
        static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
}

// The heading row: fixed cells in the button-face colour with the grid's
// lines, the text placed as in every other cell.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), height_}; }

    void SetHeight(int height) {
        height_ = height;
        updateGeometry();
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        painter->setPen(GridLineColor(this, style()));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(palette().color(QPalette::ButtonText));
        const QString text =
            model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        DrawCellText(painter, rect.adjusted(0, 0, -1, -1), text);
        painter->restore();
    }

private:
    int height_ = kHeaderHeight;
};

// The style's colour of alternate rows is often a shade of the base too
// faint to tell apart (#f7f7f7 on white); below this step of lightness a
// tint of the highlight colour takes its place, seen on light and dark
// palettes alike.
constexpr int kVisibleLightnessStep = 12;
constexpr double kAlternateTint = 0.14;

void MakeAlternateRowsVisible(QWidget* view) {
    QPalette palette = view->palette();
    const QColor base = palette.color(QPalette::Base);
    const QColor alternate = palette.color(QPalette::AlternateBase);
    if (std::abs(base.lightness() - alternate.lightness()) >= kVisibleLightnessStep) return;
    const QColor tint = palette.color(QPalette::Highlight);
    const auto mix = [](int from, int to) {
        return static_cast<int>(from + (to - from) * kAlternateTint + 0.5);
    };
    palette.setColor(QPalette::AlternateBase,
                     QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                            mix(base.blue(), tint.blue())));
    view->setPalette(palette);
}

// The body cells: the number column in the button-face colour, data cells in
// the window colour, the selected range highlighted except the current cell
// while the table has the focus, which carries the focus frame instead.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QPalette& palette = option.palette;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool focused = option.state.testFlag(QStyle::State_HasFocus);
        QPalette::ColorRole background = QPalette::Base;
        QPalette::ColorRole foreground = QPalette::Text;
        if (index.column() == 0) {
            background = QPalette::Button;
            foreground = QPalette::ButtonText;
        } else if (selected && !focused) {
            background = QPalette::Highlight;
            foreground = QPalette::HighlightedText;
        } else if (option.features.testFlag(QStyleOptionViewItem::Alternate)) {
            background = QPalette::AlternateBase;
        }
        painter->save();
        painter->fillRect(option.rect, palette.color(background));
        painter->setPen(palette.color(foreground));
        painter->setFont(option.font);
        DrawCellText(painter, option.rect, index.data(Qt::DisplayRole).toString());
        painter->restore();
        if (focused && index.column() != 0) {
            QStyleOptionFocusRect frame;
            frame.QStyleOption::operator=(option);
            frame.rect = option.rect.adjusted(1, 1, -1, -1);
            frame.state |= QStyle::State_KeyboardFocusChange;
            frame.backgroundColor = palette.color(background);
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : nullptr;
            if (style) style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }
};

}  // namespace

StringGrid::StringGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setHorizontalHeader(new GridHeader(this));
    setModel(model_);
    setItemDelegate(new GridDelegate(this));

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(true);
    columns->setFirstSectionMovable(false);
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(1);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    RestoreLayoutColumns();
    connect(columns, &QHeaderView::sectionMoved, this, [this] { KeepNumberColumnFirst(); });

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);

    setEditTriggers(NoEditTriggers);
    setSelectionMode(ContiguousSelection);
    setSelectionBehavior(SelectItems);
    setTabKeyNavigation(false);
    setDragDropMode(NoDragDrop);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    MakeAlternateRowsVisible(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Таблица контактов"));

    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { KeepCursorInRows(); });
    ShowCursor();
}

StringGrid::~StringGrid() = default;

int StringGrid::RowCount() const {
    return model_->GridRowCount();
}

void StringGrid::SetRowCount(int rows) {
    model_->SetGridRowCount(rows);
}

std::string StringGrid::Cell(int column, int row) const {
    return model_->Cell(column, row);
}

void StringGrid::SetCell(int column, int row, std::string_view text) {
    model_->SetCell(column, row, text);
}

void StringGrid::SetListedRow(int row, std::string_view name, std::string_view phone) {
    model_->SetListedRow(row, name, phone);
}

void StringGrid::BeginUpdate() {
    model_->BeginUpdate();
}

void StringGrid::EndUpdate() {
    model_->EndUpdate();
}

int StringGrid::ClearListedRows() {
    return model_->ClearListedRows();
}

void StringGrid::ClearRows(int first, int last) {
    model_->ClearRows(first, last);
}

void StringGrid::ClearRows(std::size_t first, std::size_t last) {
    if (first > last) return;
    constexpr std::size_t kLastRow = std::numeric_limits<int>::max();
    model_->ClearRows(static_cast<int>(std::min(first, kLastRow)),
                      static_cast<int>(std::min(last, kLastRow)));
}

QString StringGrid::CellText(int column, int row, std::size_t limit) const {
    return model_->CellText(column, row, limit);
}

std::size_t StringGrid::CellSize(int column, int row) const {
    return model_->CellSize(column, row);
}

void StringGrid::ShowListing(const db::ContactList& contacts) {
    Update update(this);
    model_->ShowContacts(contacts, {}, true);
    const int listed = model_->ListedRows();
    NoteRowsWritten(listed);
    // The row count is set once, to the listing's final size, so that the
    // current cell stays on its row whenever that row is still there.
    if (listed >= kListingGrowsFrom) SetRowCount(listed + 1);
}

void StringGrid::ShowResult(const db::ContactList& contacts,
                            std::vector<db::ContactIndex> matches) {
    Update update(this);
    ClearForResult(contacts);
    model_->ShowContacts(contacts, std::move(matches), false);
    GrowForResult();
}

void StringGrid::ShowResultAt(const db::ContactList& contacts,
                              const std::vector<db::ContactIndex>& matches) {
    Update update(this);
    ClearForResult(contacts);
    model_->ShowContactsAt(contacts, matches);
    GrowForResult();
}

void StringGrid::ClearForResult(const db::ContactList& contacts) {
    // When the file has become shorter since the last listing (another
    // program changed it), that listing reaches past the contacts read:
    // its rows go too, or they would stand under the result as if found.
    ClearShownRows();
    ClearRows(std::size_t{1}, contacts.size());
}

void StringGrid::GrowForResult() {
    const int rows = model_->ListedRows();
    if (rows + 1 > RowCount()) SetRowCount(rows + 1);
    NoteRowsWritten(rows);
}

void StringGrid::ClearShownRows() {
    Update update(this);
    const int listingEnd = ClearListedRows();
    ClearRows(listingEnd, rowsWritten_ - 1);
    rowsWritten_ = 1;
}

void StringGrid::NoteRowsWritten(int lastRow) {
    rowsWritten_ = std::max(rowsWritten_, lastRow + 1);
}

int StringGrid::CurrentColumn() const {
    return current_.column;
}

int StringGrid::CurrentRow() const {
    return current_.row;
}

void StringGrid::SetCurrentCell(int column, int row) {
    const CellPos cell{std::clamp(column, 1, kColumnCount - 1), std::clamp(row, 1, RowCount() - 1)};
    PressCell(cell, Qt::NoModifier);
    scrollTo(model_->CellIndex(cell.column, cell.row));
}

int StringGrid::SelectionTop() const {
    return std::min(current_.row, anchor_.row);
}

int StringGrid::SelectionBottom() const {
    return std::max(current_.row, anchor_.row);
}

void StringGrid::SetCellHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(pixels + kGridLine);
    static_cast<GridHeader*>(horizontalHeader())->SetHeight(pixels + kGridLine);
    updateGeometries();
}

int StringGrid::CellHeight() const {
    return verticalHeader()->defaultSectionSize() - kGridLine;
}

void StringGrid::RestoreLayoutColumns() {
    QHeaderView* columns = horizontalHeader();
    for (int column = 0; column < kColumnCount; ++column) {
        columns->moveSection(columns->visualIndex(column), column);
        columns->resizeSection(column, kColumnWidths[column]);
    }
}

GridModel* StringGrid::Cells() const {
    return model_;
}

int StringGrid::VisualColumn(int column) const {
    return horizontalHeader()->visualIndex(column);
}

int StringGrid::LogicalColumn(int visual) const {
    return horizontalHeader()->logicalIndex(visual);
}

void StringGrid::ShowCursor() {
    QItemSelectionModel* selection = selectionModel();
    if (!selection) return;
    selection->setCurrentIndex(model_->CellIndex(current_.column, current_.row),
                               QItemSelectionModel::NoUpdate);
    // Only columns 1 and 2 are ever in a range, so the logical columns
    // between the two corners are exactly the columns shown between them.
    const int top = std::min(current_.row, anchor_.row);
    const int bottom = std::max(current_.row, anchor_.row);
    const int left = std::min(current_.column, anchor_.column);
    const int right = std::max(current_.column, anchor_.column);
    selection->select(
        QItemSelection(model_->CellIndex(left, top), model_->CellIndex(right, bottom)),
        QItemSelectionModel::ClearAndSelect);
}

void StringGrid::KeepNumberColumnFirst() {
    QHeaderView* columns = horizontalHeader();
    if (fixingColumns_ || columns->visualIndex(0) == 0) return;
    fixingColumns_ = true;
    columns->moveSection(columns->visualIndex(0), 0);
    fixingColumns_ = false;
}

void StringGrid::KeepCursorInRows() {
    const int last = RowCount() - 1;
    anchor_.row = std::min(anchor_.row, last);
    if (current_.row > last) {
        // The current cell's row went away: it moves up in its column, and
        // the handler learns of it like of any other move.
        emit SelectCell(current_.column, last);
        current_.row = last;
    }
    ShowCursor();
}

bool StringGrid::DataCellAt(const QPoint& pos, bool clamp, CellPos* cell) const {
    if (!clamp) {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid() || index.column() == 0) return false;
        *cell = {index.column(), GridModel::GridRow(index)};
        return true;
    }
    // While dragging, a point outside the cells picks the nearest one, and a
    // point past the top or bottom edge the row beyond it, so the range
    // grows into rows out of sight.
    const QRect area = viewport()->rect();
    const int lastModelRow = model_->rowCount() - 1;
    int modelRow = rowAt(std::clamp(pos.y(), area.top(), area.bottom()));
    if (modelRow < 0) modelRow = lastModelRow;
    if (pos.y() < area.top()) modelRow = std::max(modelRow - 1, 0);
    if (pos.y() > area.bottom()) modelRow = std::min(modelRow + 1, lastModelRow);
    int column = columnAt(std::clamp(pos.x(), area.left(), area.right()));
    if (column < 0) column = LogicalColumn(kLastDataVisual);
    if (column == 0) column = LogicalColumn(kFirstDataVisual);
    *cell = {column, modelRow + 1};
    return true;
}

void StringGrid::PressCell(const CellPos& cell, Qt::KeyboardModifiers modifiers) {
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        // Widens the range; the current cell stays where it is.
        if (cell == anchor_) return;
        anchor_ = cell;
        ShowCursor();
        scrollTo(model_->CellIndex(anchor_.column, anchor_.row));
        return;
    }
    emit SelectCell(cell.column, cell.row);
    current_ = cell;
    anchor_ = cell;
    ShowCursor();
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
    event->accept();
    // Other buttons leave the current cell alone; the right one opens the
    // table's menu through its own context-menu event.
    if (event->button() != Qt::LeftButton) return;
    CellPos cell{};
    if (!DataCellAt(event->position().toPoint(), false, &cell)) return;
    dragging_ = true;
    PressCell(cell, event->modifiers());
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first.
    mousePressEvent(event);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) return;
    CellPos cell{};
    DataCellAt(event->position().toPoint(), true, &cell);
    PressCell(cell, Qt::ShiftModifier);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    CursorAction action;
    switch (event->key()) {
        case Qt::Key_Up:
            action = MoveUp;
            break;
        case Qt::Key_Down:
            action = MoveDown;
            break;
        case Qt::Key_Left:
            action = MoveLeft;
            break;
        case Qt::Key_Right:
            action = MoveRight;
            break;
        case Qt::Key_PageUp:
            action = MovePageUp;
            break;
        case Qt::Key_PageDown:
            action = MovePageDown;
            break;
        case Qt::Key_Home:
            action = MoveHome;
            break;
        case Qt::Key_End:
            action = MoveEnd;
            break;
        default:
            // Not ours: no search by typing, no editing; the window may want it.
            event->ignore();
            return;
    }
    event->accept();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QModelIndex target = moveCursor(action, modifiers);
    if (!target.isValid()) return;
    const CellPos cell{target.column(), GridModel::GridRow(target)};
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        PressCell(cell, Qt::ShiftModifier);
    } else if (cell != current_) {
        PressCell(cell, Qt::NoModifier);
    }
}

QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // With Shift the far corner of the range moves, otherwise the current cell.
    const CellPos from = modifiers.testFlag(Qt::ShiftModifier) ? anchor_ : current_;
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const int lastRow = RowCount() - 1;
    const int page = std::max(1, viewport()->height() / verticalHeader()->defaultSectionSize());
    int visual = VisualColumn(from.column);
    int row = from.row;
    switch (action) {
        case MoveUp:
            --row;
            break;
        case MoveDown:
            ++row;
            break;
        case MoveLeft:
            --visual;
            break;
        case MoveRight:
            ++visual;
            break;
        case MovePageUp:
            row -= page;
            break;
        case MovePageDown:
            row += page;
            break;
        case MoveHome:
            visual = kFirstDataVisual;
            if (control) row = 1;
            break;
        case MoveEnd:
            visual = kLastDataVisual;
            if (control) row = lastRow;
            break;
        default:
            // Tab and Backtab move the focus out of the table instead.
            return {};
    }
    row = std::clamp(row, 1, lastRow);
    visual = std::clamp(visual, kFirstDataVisual, kLastDataVisual);
    return model_->CellIndex(LogicalColumn(visual), row);
}

}  // namespace ui
