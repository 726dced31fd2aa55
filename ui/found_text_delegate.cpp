/*
 * Paints in two layers: the grid's own delegate draws the cell, then matches are located in the
 * cell's bytes and redrawn on a marker colour. Show and Clear set the state that paint reads. The
 * model's change signals call Clear, so Show has to come after the write that fills the table.
 */
#include "ui/found_text_delegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <string_view>

#include "database/cp1251.h"
#include "ui/grid_model.h"
#include "ui/string_grid.h"

namespace ui {
namespace {

// Where the table's cells begin their text.
constexpr int kTextMargin = 2;

// The marker colours of a text search, legible on every cell background.
const QColor kMarkBackground(255, 214, 0);
const QColor kMarkText(0, 0, 0);

}  // namespace

// base_ is the grid-wide delegate, which setItemDelegateForColumn leaves in place; it is borrowed,
// not owned.
FoundTextDelegate::FoundTextDelegate(StringGrid* grid)
    : QStyledItemDelegate(grid), grid_(grid), base_(grid->itemDelegate()) {
    for (int column = 1; column < StringGrid::kColumnCount; ++column)
        grid->setItemDelegateForColumn(column, this);
    QAbstractItemModel* model = grid->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &FoundTextDelegate::Clear);
    connect(model, &QAbstractItemModel::modelReset, this, &FoundTextDelegate::Clear);
}

void FoundTextDelegate::Show(int column, std::string text, bool caseFree) {
    // An empty text must not reach PaintMarks: find would match it at once and at + length would
    // not move on, so the loop there would not end.
    column_ = text.empty() ? 0 : column;
    text_ = caseFree ? db::Lowercase(text) : std::move(text);
    caseFree_ = caseFree;
    grid_->viewport()->update();
}

void FoundTextDelegate::Clear() {
    if (column_ == 0) return;
    column_ = 0;
    text_.clear();
    grid_->viewport()->update();
}

void FoundTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    base_->paint(painter, option, index);
    if (column_ == 0 || index.column() != column_) return;
    const std::string_view field =
        grid_->Cells()->FieldBytes(index.column(), GridModel::GridRow(index));
    PaintMarks(painter, option, field.substr(0, GridModel::kShownCharacters),
               index.data(Qt::DisplayRole).toString());
}

// The text is drawn from the cell's left edge plus the margin; each mark
// goes where its characters stand, found from the widths of what precedes
// it, and is drawn again over the marker colour.
void FoundTextDelegate::PaintMarks(QPainter* painter, const QStyleOptionViewItem& option,
                                   std::string_view field, const QString& shown) const {
    // Declared outside the condition because haystack may view it. Offsets found in it index
    // `shown`, so lowercasing must keep one byte per character.
    std::string lowered;
    if (caseFree_) lowered = db::Lowercase(field);
    const std::string_view haystack = caseFree_ ? std::string_view(lowered) : field;
    const std::size_t length = text_.size();
    const QRect cell = option.rect;
    const QFontMetrics metrics(option.font);
    painter->save();
    // Narrows the clip already set on the painter instead of replacing it.
    painter->setClipRect(cell, Qt::IntersectClip);
    painter->setFont(option.font);
    int x = cell.left() + kTextMargin;
    std::size_t drawnTo = 0;  // characters before x
    // Matches do not overlap. For "an" in "banana" the first is at 1: x moves by the width of "b",
    // then past the mark, and drawnTo becomes 3. The next is at 3, so no text lies between them,
    // and drawnTo becomes 5.
    for (std::size_t at = haystack.find(text_); at != std::string_view::npos;
         at = haystack.find(text_, at + length)) {
        x += metrics.horizontalAdvance(
            shown.mid(static_cast<qsizetype>(drawnTo), static_cast<qsizetype>(at - drawnTo)));
        // Later matches lie further right still, so the scan can stop.
        if (x > cell.right()) break;
        // Cut from the shown text, so a case-free match keeps its own capitals.
        const QString part = shown.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(length));
        const int width = metrics.horizontalAdvance(part);
        painter->fillRect(QRect(x, cell.top() + 1, width, cell.height() - 2), kMarkBackground);
        painter->setPen(kMarkText);
        painter->drawText(QRect(x, cell.top() + kTextMargin, width + 1, cell.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, part);
        x += width;
        drawnTo = at + length;
    }
    painter->restore();
}

QSize FoundTextDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    return base_->sizeHint(option, index);
}

void FoundTextDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

}  // namespace ui
