#include "ui/undo_commands.h"

#include <algorithm>
#include <utility>

#include "ui/dialogs.h"
#include "ui/status_note.h"
#include "ui/string_grid.h"

namespace ui {

UndoCommands::UndoCommands(QWidget* window, StringGrid* grid, StatusNote* note,
                           db::Directory& directory, std::function<void()> listChanged,
                           std::function<void()> databaseChanged)
    : QObject(window),
      window_(window),
      grid_(grid),
      note_(note),
      directory_(directory),
      listChanged_(std::move(listChanged)),
      databaseChanged_(std::move(databaseChanged)) {}

void UndoCommands::Undo() {
    ShowStep(directory_.Undo(), QStringLiteral("Отменять нечего"),
             QStringLiteral("Отменить последнее изменение нельзя: файл базы данных с тех пор "
                            "изменила другая программа. В файл ничего не записано; таблица "
                            "показывает его таким, каков он сейчас."));
}

void UndoCommands::Redo() {
    ShowStep(directory_.Redo(), QStringLiteral("Повторять нечего"),
             QStringLiteral("Повторить отменённое изменение нельзя: файл базы данных с тех пор "
                            "изменила другая программа. В файл ничего не записано; таблица "
                            "показывает его таким, каков он сейчас."));
}

void UndoCommands::ShowStep(const db::ChangeResult& result, const QString& nothing,
                            const QString& refusal) {
    // The entries stay enabled, as all of the window's do; with nothing to
    // step over they say so, without a box in the way.
    if (result.outcome == db::ChangeResult::Outcome::Nothing) {
        note_->Show(nothing);
        return;
    }
    // Either way the file was read: the table shows it as it now is.
    const std::size_t count = directory_.contacts().size();
    listChanged_();
    databaseChanged_();
    if (result.outcome == db::ChangeResult::Outcome::Refused) {
        Dialogs::ShowError(window_, refusal);
        return;
    }
    // The row where the step changed the list, or the last one when it
    // changed the list's end.
    const std::size_t row = std::min(result.shown.value_or(0), count == 0 ? 0 : count - 1) + 1;
    grid_->SetCurrentCell(grid_->CurrentColumn(),
                          static_cast<int>(std::min<std::size_t>(row, grid_->RowCount() - 1)));
}

}  // namespace ui
