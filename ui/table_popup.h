// The contact table's pop-up menu for keyboard and screen-reader users.
#pragma once

class QMenu;

namespace ui {

class StringGrid;

// Opens `menu` at the table's current cell on the Menu key, on Shift+F10
// and on a context-menu request from the keyboard, its first entry active.
void OpenPopupFromKeyboard(StringGrid* grid, QMenu* menu);

// Makes a main window's pop-up menus part of its accessible tree while they
// are shown. Qt leaves pop-ups out of the application's windows and out of
// their owner's children, so a screen reader walking the tree never finds
// them. Call before the first window is made.
void InstallPopupAccessibility();

}  // namespace ui
