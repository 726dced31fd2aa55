/*
 * Builds ready-configured Qt widgets, menus and fonts for the windows. Each maker creates its
 * object under the parent it is given, which then owns and deletes it, sets an object name that
 * findChild can look for, and hands back the pointer for further set-up. Names, font families and
 * picture paths are read as Latin-1, while captions and texts arrive as QString and may hold
 * Russian.
 */
#include "ui/common/window_parts.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <limits>

#include "ui/common/bit_btn.h"

namespace ui {

// The size is set in pixels, not points, so it does not follow the screen's logical DPI.
QFont PixelFont(const char* family, int pixelHeight, bool bold, bool italic) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Takes 4 + 4 px off the width for the side frames and 32 off the height: 4 below, which leaves 28
// above. An outer 408 x 332 gives a client area of 400 x 300.
QSize ClientSizeOf(QSize outer) {
    return outer - QSize(8, 32);
}

void SetUpSecondaryWindow(QWidget* window, const char* name, const QString& caption, QSize outer,
                          QPoint position) {
    window->setObjectName(QString::fromLatin1(name));
    // Qt quits when the last visible window with this attribute closes; were it left set, this
    // window could keep the program running after the main one closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(caption);
    window->resize(ClientSizeOf(outer));
    window->move(position);
    // Children without a font of their own inherit this one, among them the buttons of
    // MakePushButton, which sets none.
    window->setFont(PixelFont("MS Sans Serif", 11));
}

QLabel* MakeTextLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                      int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(left, top);
    // Must come after setFont, because the size is measured from the text in the current font.
    label->adjustSize();
    return label;
}

QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, int left,
                            int top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog push buttons are auto-default unless told otherwise, and Enter could then press
    // one.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(left, top, 75, 25);
    return button;
}

void RemoveLengthLimit(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

QFrame* MakePanel(QWidget* parent, const char* name, int height, int minimumWidth) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setFixedHeight(height);
    panel->setMinimumWidth(minimumWidth);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QFont& font,
                    const QRect& geometry, const QString& accessibleName) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFont(font);
    edit->setGeometry(geometry);
    edit->setAccessibleName(accessibleName);
    RemoveLengthLimit(edit);
    return edit;
}

BitBtn* MakeBitBtn(QWidget* parent, const char* name, const QString& caption, const char* picture,
                   int spacing, const QFont& font, const QRect& geometry) {
    auto* button = new BitBtn(caption, QPixmap(QString::fromLatin1(picture)), spacing, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(font);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& title) {
    auto* menu = new QMenu(title, bar);
    // The menu and its action in the bar are separate objects; both get the name, so a search by
    // either type finds it.
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    bar->addMenu(menu);
    return menu;
}

QAction* AddAction(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace ui
