// A push button with a picture left of its caption: picture, gap and
// caption are centred together as one block, with the gap the window asks
// for rather than the style's own.
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace ui {

class BitBtn : public QPushButton {
    Q_OBJECT

public:
    BitBtn(const QString& caption, const QPixmap& glyph, int spacing, QWidget* parent = nullptr);

    const QPixmap& Glyph() const { return glyph_; }
    // Pixels between the picture and the caption.
    int Spacing() const { return spacing_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap glyph_;
    int spacing_;
};

}  // namespace ui
