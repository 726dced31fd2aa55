// The contact table's pop-up menu for keyboard and screen-reader users.
#pragma once

class QMenu;
class QPoint;

namespace ui {

class StringGrid;

// Opens `menu` at the table's current cell on the Menu key, on Shift+F10
// and on a context-menu request from the keyboard, its first entry active.
void OpenPopupFromKeyboard(StringGrid* grid, QMenu* menu);

// Makes shown pop-up menus, the table's among them, part of the accessible
// tree: children of the application, which they name as their parent. Qt
// leaves them out, so a screen reader walking the tree never finds them.
// Call before assistive technology first asks for the application.
void InstallPopupAccessibility();

// A right click at `pos` in the table's viewport: the data cell there
// becomes current as by a left click (the selection handler runs), unless
// the click falls inside a selected range of several rows, which stays for
// the menu to act on.
void TakeRightClick(StringGrid* grid, const QPoint& pos);

}  // namespace ui
