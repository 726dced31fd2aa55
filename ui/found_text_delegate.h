// The data cells of the contact table, painted by the table's own delegate
// and, while an as-you-type search result is shown, with the text found
// marked in the searched column: every place in a cell's shown text that
// holds the search text, compared case-free or exactly as the search
// compared it.
//
// The marks cost a scan of the painted cells' bytes as the table holds them
// (at most the model's kShownCharacters per cell, and no further than the
// cell is wide), so painting stays bounded at any field length and any
// number of rows. Any write to the table ends the marking; the search that
// wrote the result then marks it again.
//
// The search does not hand over where in each field it found the text: it
// decides per contact, from one scan of the whole file, whether the text
// occurs, and a field may hold it many times. Keeping every place of every
// match would cost memory for rows that are never painted; finding them in
// the few rows painted costs no more than their painting.
#pragma once

#include <QStyledItemDelegate>
#include <string>
#include <string_view>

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
    // `field`: the cell's bytes, one per character of `shown`.
    void PaintMarks(QPainter* painter, const QStyleOptionViewItem& option, std::string_view field,
                    const QString& shown) const;

    StringGrid* grid_;
    QAbstractItemDelegate* base_;
    int column_ = 0;    // 0: nothing marked
    std::string text_;  // lower-cased when caseFree_
    bool caseFree_ = true;
};

}  // namespace ui
