/*
 * Makes the fonts, labels, buttons and window frames that the secondary windows are built from.
 * Widgets are created with a parent, which deletes them, so callers may keep plain pointers. Each
 * also gets an object name, by which findChild can reach it.
 */
#include "ui/window_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <limits>

namespace ui {

QFont PixelFont(const char* family, int pixelHeight, bool bold, bool italic) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The frame is taken as 8 pixels wide and 32 high in total: an outer 459 by 275 leaves 451 by 243
// for the content.
QSize ClientSizeOf(QSize outer) {
    return outer - QSize(8, 32);
}

void SetUpSecondaryWindow(QWidget* window, const char* name, const QString& caption, QSize outer,
                          QPoint position) {
    window->setObjectName(QString::fromLatin1(name));
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(caption);
    window->resize(ClientSizeOf(outer));
    window->move(position);
    window->setFont(PixelFont("MS Sans Serif", 11));
}

QLabel* MakeTextLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                      int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(left, top);
    // Measured only after the font is set; before that the size would fit another font.
    label->adjustSize();
    return label;
}

QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, int left,
                            int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(left, top, 75, 25);
    return button;
}

void RemoveLengthLimit(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

}  // namespace ui
