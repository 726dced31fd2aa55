/*
 * Draws a push button whose picture and caption form one centred block. The style paints only the
 * bevel and focus frame, while paintEvent places the picture and text itself. sizeHint measures
 * the same block, so both must add up its width alike.
 */
#include "ui/common/bit_btn.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>

namespace ui {

BitBtn::BitBtn(const QString& caption, const QPixmap& glyph, int spacing, QWidget* parent)
    : QPushButton(caption, parent), glyph_(glyph), spacing_(spacing) {
    // The icon is kept for accessibility and for whoever asks the button;
    // painting uses the glyph directly so the gap stays ours.
    setIcon(QIcon(glyph_));
    // Logical size: a 32-pixel picture with a device pixel ratio of 2 counts as 16.
    setIconSize(glyph_.deviceIndependentSize().toSize());
}

QSize BitBtn::sizeHint() const {
    const QSize glyph = glyph_.deviceIndependentSize().toSize();
    const QFontMetrics metrics(font());
    // The extra 16 pixels leave 8 on each side of the centred block.
    const int width = glyph.width() + spacing_ + metrics.horizontalAdvance(text()) + 16;
    const int height = std::max(glyph.height(), metrics.height()) + 8;
    return {width, height};
}

void BitBtn::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QSize glyph = glyph_.deviceIndependentSize().toSize();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int blockWidth = glyph.width() + spacing_ + textWidth;
    // A pressed button shows its face one pixel down and to the right.
    const int shift = isDown() || isChecked() ? 1 : 0;
    // With a width of 100, picture 16, gap 4 and text 40, the block is 60 wide and starts at 20,
    // or 21 when pressed.
    const int left = (width() - blockWidth) / 2 + shift;
    const int top = shift;

    const QRect glyphRect(QPoint(left, top + (height() - glyph.height()) / 2), glyph);
    painter.drawPixmap(glyphRect, glyph_);

    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap.
    const QRect textRect(glyphRect.right() + 1 + spacing_, top, textWidth + 1, height());
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, palette(),
                         isEnabled(), text(), QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace ui
