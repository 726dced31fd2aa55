/*
 * Opens a menu from the keyboard at the grid's current cell, moves the current cell for a right
 * click, and adds shown stand-alone menus to the accessible tree. Key presses and keyboard
 * requests arrive through an event filter on the grid, while TakeRightClick only settles the
 * current cell and opens nothing. The accessible side is separate: a factory answers for the
 * application object with a node that gathers its children from the top-level windows at every
 * call, so there is no list to update as menus open and close.
 */
#include "ui/table/table_popup.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "ui/table/grid_model.h"
#include "ui/table/string_grid.h"

namespace ui {
namespace {

// Modifiers must match exactly once the keypad flag is masked out: Ctrl+Shift+F10 is left to the
// grid.
bool IsPopupKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Menu) return modifiers == Qt::NoModifier;
    return key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

// The grid owns this filter as its QObject parent; the menu is only pointed to, so it must live as
// long as key events can reach the grid.
class KeyboardPopup : public QObject {
public:
    KeyboardPopup(StringGrid* grid, QMenu* menu) : QObject(grid), grid_(grid), menu_(menu) {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != grid_) return false;
        const bool fromKey =
            event->type() == QEvent::KeyPress && IsPopupKey(*static_cast<QKeyEvent*>(event));
        const bool fromKeyboardRequest =
            event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        if (!fromKey && !fromKeyboardRequest) return false;
        Open();
        return true;
    }

private:
    // Just below the current cell's left end, where the eye already is.
    void Open() {
        const QModelIndex cell =
            grid_->Cells()->CellIndex(grid_->CurrentColumn(), grid_->CurrentRow());
        // Scrolling comes before measuring: visualRect gives viewport coordinates, which change
        // with the scroll position, and the menu would otherwise open where the cell used to be.
        grid_->scrollTo(cell);
        const QRect rect = grid_->visualRect(cell);
        menu_->popup(grid_->viewport()->mapToGlobal(rect.bottomLeft()));
        if (!menu_->actions().isEmpty()) menu_->setActiveAction(menu_->actions().constFirst());
    }

    StringGrid* grid_;
    QMenu* menu_;
};

// A menu of its own, opened at a point: not one of a menu bar or another
// menu, whose entry already leads to it.
bool IsStandalonePopup(const QMenu* menu) {
    // Only menus and menu bars count here; a menu whose action sits in some other kind of widget
    // still passes as stand-alone.
    for (const QObject* object : menu->menuAction()->associatedObjects()) {
        if (qobject_cast<const QMenu*>(object) != nullptr ||
            qobject_cast<const QMenuBar*>(object) != nullptr) {
            return false;
        }
    }
    return true;
}

// The application as Qt presents it, its windows as children, and besides
// them every stand-alone pop-up menu while it is shown. Qt leaves pop-ups
// out of the application's children, while each menu names the
// application as its parent, so a screen reader walking the tree from the
// application never finds a context menu.
class ApplicationWithPopups : public QAccessibleObject {
public:
    ApplicationWithPopups() : QAccessibleObject(QCoreApplication::instance()) {}

    QWindow* window() const override { return nullptr; }
    int childCount() const override { return static_cast<int>(Children().size()); }
    // Compares the objects behind the interfaces, not the interface pointers. A null child, or one
    // that is not listed, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr ? static_cast<int>(Children().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int index) const override {
        const QObjectList children = Children();
        // The list is rebuilt on each call, so a menu closed since the caller took the count can
        // leave its index past the end.
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    QAccessibleInterface* focusChild() const override {
        if (QWindow* focus = QGuiApplication::focusWindow()) return focus->accessibleRoot();
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return QGuiApplication::applicationName();
            case QAccessible::Description:
                return QGuiApplication::applicationFilePath();
            default:
                return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

private:
    static QObjectList Children() {
        QObjectList children;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            const bool popup = window->type() == Qt::Popup;
            if (window->type() == Qt::Desktop || (popup && !window->isVisible())) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            // Keeps null objects out of the list, which child() and indexOfChild() rely on.
            if (root == nullptr || root->object() == nullptr) continue;
            if (popup) {
                // Other pop-up windows, such as a combo box's list, are not menus and stay out.
                const auto* menu = qobject_cast<const QMenu*>(root->object());
                if (menu == nullptr || !IsStandalonePopup(menu)) continue;
            }
            children.append(root->object());
        }
        return children;
    }
};

// Qt asks with the names of the object's class and its bases in turn, so a class derived from
// QApplication is served too. Null hands the question on to other factories.
QAccessibleInterface* PopupAwareFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QApplication") && object == QCoreApplication::instance()) {
        return new ApplicationWithPopups;
    }
    return nullptr;
}

}  // namespace

void OpenPopupFromKeyboard(StringGrid* grid, QMenu* menu) {
    new KeyboardPopup(grid, menu);
}

void InstallPopupAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(PopupAwareFactory);
        return true;
    }();
    (void)installed;
}

void TakeRightClick(StringGrid* grid, const QPoint& pos) {
    const QModelIndex index = grid->indexAt(pos);
    if (!index.isValid() || index.column() == 0) return;
    const int row = index.row() + 1;
    // With rows 3 to 6 selected, a click on row 5 keeps the range and one on row 7 moves the
    // current cell. A single selected row is no range, so a click within it still moves to the
    // clicked column.
    const bool inRange = grid->SelectionBottom() > grid->SelectionTop() &&
                         row >= grid->SelectionTop() && row <= grid->SelectionBottom();
    if (!inRange) grid->SetCurrentCell(index.column(), row);
}

}  // namespace ui
