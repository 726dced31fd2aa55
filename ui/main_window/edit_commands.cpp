#include "ui/main_window/edit_commands.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/common/cp1251_boundary.h"
#include "ui/common/database_subject.h"
#include "ui/common/dialogs.h"
#include "ui/common/error_report.h"
#include "ui/common/status_note.h"
#include "ui/main_window/deletion_details.h"
#include "ui/table/grid_model.h"
#include "ui/table/row_editor.h"
#include "ui/table/shown_contacts.h"
#include "ui/table/string_grid.h"

namespace ui {
namespace {

// A field longer than this is not edited in a line edit: laying out a text
// of any length takes time and memory without bound.
constexpr std::size_t kEditableBytes = 65536;

class DoubleClickEdit : public QObject {
public:
    DoubleClickEdit(StringGrid* grid, std::function<void()> edit)
        : QObject(grid), grid_(grid), viewport_(grid->viewport()), edit_(std::move(edit)) {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The table itself is not asked: it may be going away.
        if (watched != viewport_ || event->type() != QEvent::MouseButtonDblClick || passing_)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier) return false;
        passing_ = true;
        QCoreApplication::sendEvent(watched, event);
        passing_ = false;
        const QModelIndex cell = grid_->indexAt(mouse->position().toPoint());
        if (cell.isValid() && cell.column() != 0) edit_();
        return true;
    }

private:
    StringGrid* grid_;
    QWidget* viewport_;
    std::function<void()> edit_;
    bool passing_ = false;
};

QString EditRefused() {
    return QStringLiteral(
        "Контакт не изменён: в файле он уже не такой, как в таблице, — базу данных изменила "
        "другая программа. Таблица показана заново.");
}

QString DeleteRefused() {
    return QStringLiteral(
        "Контакты не удалены: в файле они уже не такие, как в таблице, — базу данных изменила "
        "другая программа. Таблица показана заново.");
}

}  // namespace

bool ConfirmDelete(QWidget* window, const QString& details) {
    return Dialogs::Ask(window, QStringLiteral("Удаление"), QStringLiteral("Подтвердите удаление"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                        details) == QMessageBox::Yes;
}

void EditOnDoubleClick(StringGrid* grid, std::function<void()> edit) {
    new DoubleClickEdit(grid, std::move(edit));
}

EditCommands::EditCommands(QWidget* window, StringGrid* grid, StatusNote* note,
                           db::Directory& directory, const ShownContacts& shown,
                           std::function<void()> listChanged)
    : QObject(window),
      window_(window),
      grid_(grid),
      note_(note),
      directory_(directory),
      shown_(shown),
      listChanged_(std::move(listChanged)),
      rowEditor_(new RowEditor(grid)) {
    connect(rowEditor_, &RowEditor::Accepted, this, [this] { SaveRowEdit(); });
}

bool EditCommands::Editing() const {
    return rowEditor_->IsOpen();
}

void EditCommands::AddRow() {
    // The row after the listing or the search result: the first whose
    // number cell is empty. The last listing's end finds it at once,
    // unless the table has been emptied since (New, Close).
    int listed = grid_->Cells()->ListedRows();
    if (listed > 0 && grid_->Cell(0, listed).empty()) listed = 0;
    int row = listed + 1;
    while (!grid_->Cell(0, row).empty()) ++row;
    rowEditor_->Open(RowEditor::Mode::Add, row, 1, QString(), QString());
}

void EditCommands::EditRow() {
    const int row = grid_->CurrentRow();
    std::size_t position = 0;
    if (!grid_->Cells()->ListedContact(row, &position)) {
        note_->Show(QStringLiteral("В этой строке нет контакта"));
        return;
    }
    const db::ContactList& contacts = shown_.contacts();
    if (contacts.name(position).size() > kEditableBytes ||
        contacts.phone(position).size() > kEditableBytes) {
        note_->Show(QStringLiteral("Поле этой строки слишком длинное, чтобы изменить его здесь"));
        return;
    }
    db::Contact shown = contacts.at(position);
    const QString name = FromCp1251(shown.name);
    const QString phone = FromCp1251(shown.phone);
    editShown_ = {position, std::move(shown)};
    rowEditor_->Open(RowEditor::Mode::Edit, row, grid_->CurrentColumn(), name, phone);
}

// Enter in the row's editors. A failing step leaves the edit open with what
// was typed, after the error box; otherwise the table lists the database
// as written, with the contact saved current.
void EditCommands::SaveRowEdit() {
    const bool adding = rowEditor_->mode() == RowEditor::Mode::Add;
    if (!adding && !rowEditor_->Changed()) {
        rowEditor_->Close();
        return;
    }
    const db::Contact typed{ToCp1251(rowEditor_->Name()), ToCp1251(rowEditor_->Phone())};
    const int column = rowEditor_->column();
    std::optional<std::size_t> placed;
    const bool saved = RunReportingErrors(
        window_,
        [&] {
            placed =
                (adding ? directory_.Add(typed) : directory_.ReplaceShown(editShown_, typed)).shown;
        },
        [this] { return DatabaseSubject(directory_.File()); });
    if (!saved) return;
    rowEditor_->Close();
    if (!placed)
        Dialogs::ShowError(
            window_, EditRefused(),
            QStringLiteral("Найдите контакт в таблице и измените его ещё раз, если это нужно."));
    listChanged_();
    if (placed) grid_->SetCurrentCell(column, static_cast<int>(*placed) + 1);
}

void EditCommands::DeleteRows() {
    const int top = grid_->SelectionTop();
    std::vector<db::ShownContact> shown;
    for (int row = top; row <= grid_->SelectionBottom(); ++row) {
        std::size_t position = 0;
        if (grid_->Cells()->ListedContact(row, &position))
            shown.push_back({position, shown_.contacts().at(position)});
    }
    if (shown.empty()) {
        note_->Show(QStringLiteral("В выбранных строках нет контактов"));
        return;
    }
    // Unlike the button, which lists the file after every answer, No keeps
    // the table as the user chose from it, search result and all.
    std::vector<db::Contact> going;
    for (const db::ShownContact& contact : shown) going.push_back(contact.contact);
    if (!ConfirmDelete(window_, DeletionDetails(going))) return;
    if (!directory_.DeleteShown(shown).done())
        Dialogs::ShowError(window_, DeleteRefused(),
                           QStringLiteral("Выберите строки заново и повторите удаление."));
    const std::size_t listed = directory_.contacts().size();
    listChanged_();
    // The row below the deleted ones moves up into their place.
    const int last = std::max(1, static_cast<int>(std::min<std::size_t>(listed, INT_MAX)));
    grid_->SetCurrentCell(grid_->CurrentColumn(), std::min(top, last));
}

}  // namespace ui
