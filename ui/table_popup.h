// The contact table's pop-up menu for keyboard and screen-reader users.
#pragma once

class QMenu;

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

}  // namespace ui
