#include "ui/table/row_editor.h"

#include <QApplication>

#include "ui/table/cell_editor.h"
#include "ui/table/grid_model.h"
#include "ui/table/string_grid.h"

namespace ui {
namespace {

QString AccessibleNameOf(RowEditor::Mode mode, int column) {
    if (mode == RowEditor::Mode::Add)
        return column == 1 ? QStringLiteral("Название организации, отдела, ФИО нового контакта")
                           : QStringLiteral("Номер телефона нового контакта");
    return column == 1 ? QStringLiteral("Изменение названия организации, отдела, ФИО")
                       : QStringLiteral("Изменение номера телефона");
}

}  // namespace

RowEditor::RowEditor(StringGrid* grid) : QObject(grid), grid_(grid) {
    QAbstractItemModel* model = grid->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &RowEditor::TableWritten);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RowEditor::TableWritten);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &RowEditor::TableWritten);
    connect(model, &QAbstractItemModel::modelReset, this, &RowEditor::TableWritten);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

RowEditor::~RowEditor() = default;

void RowEditor::Open(Mode mode, int row, int column, const QString& name, const QString& phone) {
    Close();
    mode_ = mode;
    row_ = row;
    column_ = column;
    openedName_ = name;
    openedPhone_ = phone;
    rowsBefore_ = 0;
    if (row >= grid_->RowCount()) {
        rowsBefore_ = grid_->RowCount();
        changingTable_ = true;
        grid_->SetRowCount(row + 1);
        changingTable_ = false;
    }
    open_ = true;
    if (mode == Mode::Add) ShowEditor(column == 1 ? 2 : 1, column == 1 ? phone : name);
    ShowEditor(column, column == 1 ? name : phone);
    grid_->scrollTo(grid_->Cells()->CellIndex(column, row));
    Focus(column);
}

void RowEditor::ShowEditor(int column, const QString& text) {
    auto* editor = new CellEditor(grid_, AccessibleNameOf(mode_, column));
    editor->setObjectName(column == 1 ? QStringLiteral("NameCellEditor")
                                      : QStringLiteral("PhoneCellEditor"));
    editor->setText(text);
    editors_[column == 1 ? 0 : 1] = editor;
    connect(editor, &CellEditor::Accepted, this, [this] {
        if (open_) emit Accepted();
    });
    connect(editor, &CellEditor::Cancelled, this, &RowEditor::Cancel);
    connect(editor, &CellEditor::OtherCell, this, [this] {
        const int other = column_ == 1 ? 2 : 1;
        if (EditorOf(other) == nullptr) ShowEditor(other, other == 1 ? openedName_ : openedPhone_);
        Focus(other);
    });
    // The table keeps the editor over its cell as it scrolls and as the
    // columns move, and shows it with the table's font.
    changingTable_ = true;
    grid_->setIndexWidget(grid_->Cells()->CellIndex(column, row_), editor);
    changingTable_ = false;
    // The table would make the editor's cell its current one whenever the
    // editor takes the focus; the table's current cell stays the user's.
    editor->removeEventFilter(grid_);
}

CellEditor* RowEditor::EditorOf(int column) const {
    return editors_[column == 1 ? 0 : 1];
}

void RowEditor::Focus(int column) {
    column_ = column;
    if (CellEditor* editor = EditorOf(column)) {
        editor->setFocus(Qt::OtherFocusReason);
        editor->selectAll();
    }
}

void RowEditor::Close() {
    if (!open_) return;
    open_ = false;
    bool hadFocus = false;
    for (QPointer<CellEditor>& editor : editors_) {
        if (editor == nullptr) continue;
        hadFocus = hadFocus || editor->hasFocus();
        editor = nullptr;
    }
    if (hadFocus) grid_->setFocus(Qt::OtherFocusReason);
    changingTable_ = true;
    for (int column = 1; column <= 2; ++column) {
        const QModelIndex index = grid_->Cells()->CellIndex(column, row_);
        if (QWidget* widget = grid_->indexWidget(index)) {
            widget->hide();
            grid_->setIndexWidget(index, nullptr);
        }
    }
    if (rowsBefore_ > 0 && grid_->RowCount() == row_ + 1) grid_->SetRowCount(rowsBefore_);
    rowsBefore_ = 0;
    changingTable_ = false;
}

QString RowEditor::Name() const {
    const CellEditor* editor = EditorOf(1);
    return editor != nullptr ? editor->text() : openedName_;
}

QString RowEditor::Phone() const {
    const CellEditor* editor = EditorOf(2);
    return editor != nullptr ? editor->text() : openedPhone_;
}

void RowEditor::Cancel() {
    if (!open_) return;
    Close();
    emit Cancelled();
}

// What the row showed is not what the table holds any more.
void RowEditor::TableWritten() {
    if (open_ && !changingTable_) Cancel();
}

// Another control of the window took the focus: the user went on to
// something else. Another window taking it (a box, a dialog, another
// program) only interrupts the edit.
void RowEditor::FocusMoved(QWidget* now) {
    if (!open_ || now == nullptr) return;
    if (IsEditor(now)) {
        // Also by a click from one cell's editor into the other's.
        const CellEditor* phone = EditorOf(2);
        column_ = phone != nullptr && (now == phone || phone->isAncestorOf(now)) ? 2 : 1;
        return;
    }
    if (now->window() != grid_->window()) return;
    Cancel();
}

bool RowEditor::IsEditor(const QWidget* widget) const {
    for (const QPointer<CellEditor>& editor : editors_)
        if (editor != nullptr && (widget == editor || editor->isAncestorOf(widget))) return true;
    return false;
}

}  // namespace ui
