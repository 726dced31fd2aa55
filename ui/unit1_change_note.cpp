// The main window's note of another copy's change to the listed database:
// "Обновить" lists it afresh, as the user asked.
#include "ui/Unit1.h"
#include "ui/change_note.h"
#include "ui/edit_commands.h"
#include "ui/string_grid.h"

void TForm1::SetUpChangeNote() {
    changeNote_ = new ui::ChangeNote(
        StringGrid1, client_, [this] { return directory_.File().path(); },
        [this] { return edit_->Editing(); });
    connect(changeNote_, &ui::ChangeNote::RefreshClicked, this,
            [this] { RunEvent([this] { ShowAllContacts(); }); });
}
