// The line edit that lies over one cell of the contact table while its text
// is changed in place.
//
// It takes only what a database file can hold, as the window's boxes do,
// and keeps its keys to itself: Enter, Escape and Tab are reported to
// whoever edits the row, no shortcut of the table (F2, Delete...) fires
// while the focus is here, and no key goes on to the table behind it; the
// window's own shortcuts (Ctrl+F, F1...) still work.
#pragma once

#include <QLineEdit>

namespace ui {

class CellEditor : public QLineEdit {
    Q_OBJECT

public:
    // `table` is the widget whose shortcuts stay quiet while this one has
    // the focus.
    CellEditor(QWidget* table, const QString& accessibleName);

signals:
    void Accepted();   // Enter
    void Cancelled();  // Escape
    void OtherCell();  // Tab or Shift+Tab: to the row's other cell

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsTableShortcut(const QKeyEvent& key) const;

    QWidget* table_;
};

}  // namespace ui
