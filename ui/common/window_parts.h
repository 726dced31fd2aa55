// Small pieces the windows are built from, so that every window sets up
// fonts, panels, labels, boxes, buttons, menus and its frame the same way.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace ui {

class BitBtn;

// A font of the family the windows were designed with (font substitutions
// resolve it here) with a character height in pixels.
QFont PixelFont(const char* family, int pixelHeight, bool bold = false, bool italic = false);

// The window sizes of the layouts are outer sizes: a 4 px frame left, right
// and below, the caption above. Qt sizes the client area.
QSize ClientSizeOf(QSize outer);

// Sets up one of the windows made hidden at start-up: its name, caption,
// client size for the outer size, position, and the window font
// "MS Sans Serif" of 11 px that its buttons use. The program ends with the
// main window, not with this one.
void SetUpSecondaryWindow(QWidget* window, const char* name, const QString& caption, QSize outer,
                          QPoint position);

// A label at (left, top) that takes the width of its text.
QLabel* MakeTextLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                      int left, int top);

// A 75 x 25 push button at (left, top) that is never the default button, so
// Enter typed in a box presses nothing.
QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, int left,
                            int top);

// Lifts the edit box's own limit of 32767 characters: a field may be of any
// length, and a name cut short would match nothing.
void RemoveLengthLimit(QLineEdit* edit);

// A raised panel of the given height across the window, at least
// `minimumWidth` wide, that grows with the window's width.
QFrame* MakePanel(QWidget* parent, const char* name, int height, int minimumWidth);

// A label with its text at the top left of the given place.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                  const QRect& geometry);

// An edit box at the given place, without a length limit, that screen
// readers announce by `accessibleName`.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QFont& font,
                    const QRect& geometry, const QString& accessibleName);

// A button with the picture of the resource path `picture` left of its
// caption, `spacing` pixels apart, that is never the default button.
BitBtn* MakeBitBtn(QWidget* parent, const char* name, const QString& caption, const char* picture,
                   int spacing, const QFont& font, const QRect& geometry);

// A menu of the menu bar, and an entry of a menu, found by their names.
QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& title);
QAction* AddAction(QMenu* menu, const char* name, const QString& text);

}  // namespace ui
