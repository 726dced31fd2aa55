#include "ui/table/cell_editor.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>

#include "ui/common/cp1251_boundary.h"
#include "ui/common/window_parts.h"

namespace ui {

CellEditor::CellEditor(QWidget* table, const QString& accessibleName) : table_(table) {
    setAccessibleName(accessibleName);
    RemoveLengthLimit(this);
    setValidator(new Cp1251Validator(this));
}

bool CellEditor::IsTableShortcut(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* action : table_->actions())
        if (action->shortcuts().contains(pressed)) return true;
    return false;
}

bool CellEditor::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taking the override makes the key an ordinary key press here.
            if (IsTableShortcut(*static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            // Tab would move the focus out of the table before any key
            // handler saw it.
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::ShiftModifier;
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                modifiers == Qt::NoModifier) {
                emit OtherCell();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QLineEdit::event(event);
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                emit Accepted();
                return;
            case Qt::Key_Escape:
                event->accept();
                emit Cancelled();
                return;
            default:
                break;
        }
    }
    // Whatever the line edit has no use for stops here: a key that went on
    // to the table would act on the table behind the edit.
    QLineEdit::keyPressEvent(event);
    event->accept();
}

}  // namespace ui
