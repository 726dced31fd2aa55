// The main window's commands that change contacts in the table itself:
// "Редактировать" (also F2 and a double click on a listed cell), "Удалить"
// (also the Delete key) for the selected rows, and "Добавить" into the row
// after the listing; and the found text marked while an as-you-type search
// result is shown.
//
// Each change names the contacts by the place the listing showed them at
// and goes through the database's one locked read, change and replace,
// which refuses it, writing nothing, when the file no longer holds them as
// shown. The table is then listed afresh from that same read.
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>

#include "ui/Unit1.h"
#include "ui/cp1251.h"
#include "ui/deletion_details.h"
#include "ui/dialogs.h"
#include "ui/found_text_delegate.h"
#include "ui/grid_model.h"
#include "ui/row_editor.h"
#include "ui/status_note.h"
#include "ui/string_grid.h"

namespace {

// A field longer than this is not edited in a line edit: laying out a text
// of any length takes time and memory without bound.
constexpr std::size_t kEditableBytes = 65536;

// A double click on a data cell: the table handles it first, as the press
// it also is, which makes the cell current; then the edit starts there.
class DoubleClickEdit : public QObject {
public:
    DoubleClickEdit(ui::StringGrid* grid, std::function<void()> edit)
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
    ui::StringGrid* grid_;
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

void TForm1::SetUpEditCommands() {
    rowEditor_ = new ui::RowEditor(StringGrid1);
    connect(rowEditor_, &ui::RowEditor::Accepted, this, [this] { SaveRowEdit(); });
    foundText_ = new ui::FoundTextDelegate(StringGrid1);

    // F2 and Delete belong to the table: they act while the focus is in it
    // and leave the boxes their own Delete. The menu shows them.
    const auto tableShortcut = [this](const char* name, const QKeySequence& keys) {
        QAction* action = findChild<QAction*>(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        StringGrid1->addAction(action);
        return action;
    };
    QAction* remove = tableShortcut("N18", QKeySequence(Qt::Key_Delete));
    QAction* edit = tableShortcut("N19", QKeySequence(Qt::Key_F2));
    QAction* add = findChild<QAction*>(QStringLiteral("N17"));
    connect(add, &QAction::triggered, this, [this] { RunEvent([this] { N17Click(); }); });
    connect(remove, &QAction::triggered, this, [this] { RunEvent([this] { N18Click(); }); });
    connect(edit, &QAction::triggered, this, [this] { RunEvent([this] { N19Click(); }); });
    new DoubleClickEdit(StringGrid1, [this] { RunEvent([this] { N19Click(); }); });
}

void TForm1::N17Click() {
    // The row after the listing or the search result: the first whose
    // number cell is empty. The last listing's end finds it at once,
    // unless the table has been emptied since (New, Close).
    int listed = StringGrid1->Cells()->ListedRows();
    if (listed > 0 && StringGrid1->Cell(0, listed).empty()) listed = 0;
    int row = listed + 1;
    while (!StringGrid1->Cell(0, row).empty()) ++row;
    rowEditor_->Open(ui::RowEditor::Mode::Add, row, 1, QString(), QString());
}

void TForm1::N19Click() {
    const int row = StringGrid1->CurrentRow();
    std::size_t position = 0;
    if (!StringGrid1->Cells()->ListedContact(row, &position)) {
        note_->Show(QStringLiteral("В этой строке нет контакта"));
        return;
    }
    if (StringGrid1->CellSize(1, row) > kEditableBytes ||
        StringGrid1->CellSize(2, row) > kEditableBytes) {
        note_->Show(QStringLiteral("Поле этой строки слишком длинное, чтобы изменить его здесь"));
        return;
    }
    db::Contact shown{StringGrid1->Cell(1, row), StringGrid1->Cell(2, row)};
    const QString name = ui::FromCp1251(shown.name);
    const QString phone = ui::FromCp1251(shown.phone);
    editShown_ = {position, std::move(shown)};
    rowEditor_->Open(ui::RowEditor::Mode::Edit, row, StringGrid1->CurrentColumn(), name, phone);
}

// Enter in the row's editors. A failing step leaves the edit open with what
// was typed, after the error box; otherwise the table lists the database
// as written, with the contact saved current.
void TForm1::SaveRowEdit() {
    const bool adding = rowEditor_->mode() == ui::RowEditor::Mode::Add;
    if (!adding && !rowEditor_->Changed()) {
        rowEditor_->Close();
        return;
    }
    const db::Contact typed{ui::ToCp1251(rowEditor_->Name()), ui::ToCp1251(rowEditor_->Phone())};
    const int column = rowEditor_->column();
    std::optional<std::size_t> placed;
    const bool saved = RunEvent([&] {
        placed =
            (adding ? directory_.Add(typed) : directory_.ReplaceShown(editShown_, typed)).shown;
    });
    if (!saved) return;
    rowEditor_->Close();
    if (!placed)
        ui::Dialogs::ShowError(
            this, EditRefused(),
            QStringLiteral("Найдите контакт в таблице и измените его ещё раз, если это нужно."));
    ListContacts(directory_.contacts());
    if (placed) StringGrid1->SetCurrentCell(column, static_cast<int>(*placed) + 1);
}

void TForm1::N18Click() {
    const int top = StringGrid1->SelectionTop();
    std::vector<db::ShownContact> shown;
    for (int row = top; row <= StringGrid1->SelectionBottom(); ++row) {
        std::size_t position = 0;
        if (StringGrid1->Cells()->ListedContact(row, &position))
            shown.push_back({position, {StringGrid1->Cell(1, row), StringGrid1->Cell(2, row)}});
    }
    if (shown.empty()) {
        note_->Show(QStringLiteral("В выбранных строках нет контактов"));
        return;
    }
    // Unlike the button, which lists the file after every answer, No keeps
    // the table as the user chose from it, search result and all.
    std::vector<db::Contact> going;
    for (const db::ShownContact& contact : shown) going.push_back(contact.contact);
    if (!ConfirmDelete(ui::DeletionDetails(going))) return;
    if (!directory_.DeleteShown(shown).done())
        ui::Dialogs::ShowError(this, DeleteRefused(),
                               QStringLiteral("Выберите строки заново и повторите удаление."));
    const db::ContactList& listed = directory_.contacts();
    ListContacts(listed);
    // The row below the deleted ones moves up into their place.
    const int last = std::max(1, static_cast<int>(std::min<std::size_t>(listed.size(), INT_MAX)));
    StringGrid1->SetCurrentCell(StringGrid1->CurrentColumn(), std::min(top, last));
}

void TForm1::ShowFoundText(bool phones, db::IncrementalResult& result) {
    foundText_->Show(phones ? 2 : 1, std::move(result.text), result.caseFree);
}
