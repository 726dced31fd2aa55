/*
 * Opens a menu at the grid's current cell on a keyboard request, and lists a main window's shown
 * menus in its accessible node. An event filter on the grid serves the first; a factory given to
 * Qt serves the second, wrapping the window in a node that numbers the menus after the ordinary
 * children. Counting, fetching and finding a child must all use that same numbering, and each
 * looks the menus up anew.
 */
#include "ui/table_popup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>

#include "ui/grid_model.h"
#include "ui/string_grid.h"

namespace ui {
namespace {

bool IsPopupKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Menu) return modifiers == Qt::NoModifier;
    return key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

// Lives as a child of the grid and does not own the menu, which has to outlast it.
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
        // Context-menu requests from the mouse pass through here untouched.
        if (!fromKey && !fromKeyboardRequest) return false;
        Open();
        return true;
    }

private:
    // Just below the current cell's left end, where the eye already is.
    void Open() {
        const QModelIndex cell =
            grid_->gridModel()->CellIndex(grid_->CurrentColumn(), grid_->CurrentRow());
        // Must precede visualRect, whose result depends on how far the grid is scrolled.
        grid_->scrollTo(cell);
        const QRect rect = grid_->visualRect(cell);
        menu_->popup(grid_->viewport()->mapToGlobal(rect.bottomLeft()));
        // Runs while the menu is open, since popup() returns at once; constFirst() needs a list
        // that is not empty.
        if (!menu_->actions().isEmpty()) menu_->setActiveAction(menu_->actions().constFirst());
    }

    StringGrid* grid_;
    QMenu* menu_;
};

// A main window whose shown pop-up menus count among its children, after
// its own widgets; each menu already names the window as its parent.
class WindowWithPopups : public QAccessibleWidget {
public:
    explicit WindowWithPopups(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(Popups().size());
    }

    // With 5 ordinary children and 2 shown menus, indexes 5 and 6 are the menus and 7 gives null.
    // The upper check also covers a menu that closed after the count was taken.
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const QList<QMenu*> popups = Popups();
        if (index - own >= popups.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(popups.at(index - own));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child != nullptr) {
            // An object that is not a menu casts to null, which the list never holds, so the
            // search gives -1 and the base class answers.
            const qsizetype popup = Popups().indexOf(qobject_cast<QMenu*>(child->object()));
            if (popup >= 0) return QAccessibleWidget::childCount() + static_cast<int>(popup);
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // Finds only menus whose direct parent is the window: a submenu parented to another menu is
    // not listed.
    QList<QMenu*> Popups() const {
        QList<QMenu*> shown;
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible() && menu->isWindow()) shown << menu;
        }
        return shown;
    }
};

// For an object of a class derived from QMainWindow, only a question under that class's own name
// gets the node; one under a base class's name gets null.
QAccessibleInterface* PopupAwareFactory(const QString& className, QObject* object) {
    auto* window = qobject_cast<QMainWindow*>(object);
    // Only for the class itself, so that Qt's own interface still serves
    // any other main window.
    if (window == nullptr || className != QLatin1String(object->metaObject()->className()) ||
        className == QLatin1String("QMainWindow")) {
        return nullptr;
    }
    return new WindowWithPopups(window);
}

}  // namespace

void OpenPopupFromKeyboard(StringGrid* grid, QMenu* menu) {
    new KeyboardPopup(grid, menu);
}

void InstallPopupAccessibility() {
    // The static's initializer runs once, so further calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(PopupAwareFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace ui
