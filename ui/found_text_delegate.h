// The data cells of the contact table, painted by the table's own delegate
// and, while an as-you-type search result is shown, with the text found
// marked in the searched column: every place in a cell's shown text that
// holds the search text, compared case-free or exactly as the search
// compared it.
//
// The marks cost a scan of the painted cells' shown text (at most the
// model's kShownCharacters per cell, and no further than the cell is
// wide), so painting stays bounded at any field length and any number of
// rows. Any write to the table ends the marking; the search that wrote the
// result then marks it again.
#pragma once

#include <QStyledItemDelegate>
#include <string>

namespace ui {

class StringGrid;

class FoundTextDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Takes over the data columns of `grid`, painting them through the
    // grid's own delegate first.
    explicit FoundTextDelegate(StringGrid* grid);

    // Marks `text` (Windows-1251) in the cells of `column` (1 names,
    // 2 phones). An empty text marks nothing.
    void Show(int column, std::string text, bool caseFree);
    void Clear();

    bool Showing() const { return column_ != 0; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // An editor over a cell covers the whole cell, as the cell's text fills it.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    void PaintMarks(QPainter* painter, const QStyleOptionViewItem& option,
                    const QString& shown) const;

    StringGrid* grid_;
    QAbstractItemDelegate* base_;
    int column_ = 0;    // 0: nothing marked
    std::string text_;  // lower-cased when caseFree_
    bool caseFree_ = true;
};

}  // namespace ui
