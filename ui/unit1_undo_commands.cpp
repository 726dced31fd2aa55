// The main window's undo and redo: "Отменить" and "Повторить" at the end of
// the table's pop-up menu, with Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in the
// table. The database's history does the work; the window lists the file
// as the step left it, the changed contact current.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>

#include "ui/Unit1.h"
#include "ui/database_info_window.h"
#include "ui/dialogs.h"
#include "ui/status_note.h"
#include "ui/string_grid.h"

void TForm1::SetUpUndoCommands() {
    auto* undo = findChild<QAction*>(QStringLiteral("N25"));
    auto* redo = findChild<QAction*>(QStringLiteral("N26"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* action : {undo, redo}) {
        // Only while the table itself has the focus: a box, or an editor
        // in a cell, keeps Ctrl+Z for its own typing.
        action->setShortcutContext(Qt::WidgetShortcut);
        StringGrid1->addAction(action);
    }
    connect(undo, &QAction::triggered, this, [this] { RunEvent([this] { N25Click(); }); });
    connect(redo, &QAction::triggered, this, [this] { RunEvent([this] { N26Click(); }); });
}

void TForm1::N25Click() {
    ShowStep(directory_.Undo(), QStringLiteral("Отменять нечего"),
             QStringLiteral("Отменить последнее изменение нельзя: файл базы данных с тех пор "
                            "изменила другая программа. В файл ничего не записано; таблица "
                            "показывает его таким, каков он сейчас."));
}

void TForm1::N26Click() {
    ShowStep(directory_.Redo(), QStringLiteral("Повторять нечего"),
             QStringLiteral("Повторить отменённое изменение нельзя: файл базы данных с тех пор "
                            "изменила другая программа. В файл ничего не записано; таблица "
                            "показывает его таким, каков он сейчас."));
}

void TForm1::ShowStep(const db::ChangeResult& result, const QString& nothing,
                      const QString& refusal) {
    // The entries stay enabled, as all of the window's do; with nothing to
    // step over they say so, without a box in the way.
    if (result.outcome == db::ChangeResult::Outcome::Nothing) {
        note_->Show(nothing);
        return;
    }
    // Either way the file was read: the table shows it as it now is.
    ListContacts(directory_.contacts());
    if (databaseInfo_ != nullptr && databaseInfo_->isVisible()) ShowDatabaseForm();
    if (result.outcome == db::ChangeResult::Outcome::Refused) {
        ui::Dialogs::ShowError(this, refusal,
                               QStringLiteral("Если изменение ещё нужно, внесите его заново."));
        return;
    }
    // The row where the step changed the list, or the last one when it
    // changed the list's end.
    const std::size_t count = directory_.contacts().size();
    const std::size_t row = std::min(result.shown.value_or(0), count == 0 ? 0 : count - 1) + 1;
    StringGrid1->SetCurrentCell(
        StringGrid1->CurrentColumn(),
        static_cast<int>(std::min<std::size_t>(row, StringGrid1->RowCount() - 1)));
}
