// The main window's commands that change contacts in the table itself:
// "Редактировать" (also F2 and a double click on a listed cell), "Удалить"
// (also the Delete key) for the selected rows, and "Добавить" into the row
// after the listing.
//
// Each change names the contacts by the place the listing showed them at
// and goes through the database's one locked read, change and replace,
// which refuses it, writing nothing, when the file no longer holds them as
// shown. The table is then listed afresh from that same read.
#pragma once

#include <QObject>
#include <functional>

#include "database/directory.h"

class QWidget;

namespace ui {

class RowEditor;
class ShownContacts;
class StatusNote;
class StringGrid;

// The question before a deletion, with Yes, No and Cancel; only Yes goes on.
bool ConfirmDelete(QWidget* window);

// A double click on a data cell: the table handles it first, as the press
// it also is, which makes the cell current; then `edit` runs.
void EditOnDoubleClick(StringGrid* grid, std::function<void()> edit);

class EditCommands : public QObject {
    Q_OBJECT

public:
    // `shown` is what the table shows, the contacts its rows name;
    // `listChanged` lists in the table, with its count, the contacts the
    // database's last operation left in directory.contacts(). Boxes and
    // notes go to `window` and `note`.
    EditCommands(QWidget* window, StringGrid* grid, StatusNote* note, db::Directory& directory,
                 const ShownContacts& shown, std::function<void()> listChanged);

    void AddRow();      // "Добавить": opens the row after the listing for a new contact
    void DeleteRows();  // "Удалить": the contacts of the selected rows, after confirmation
    void EditRow();     // "Редактировать": opens the current row's contact

    // Whether an edit is open over the table.
    bool Editing() const;

private:
    // Enter in the row's editors.
    void SaveRowEdit();

    QWidget* window_;
    StringGrid* grid_;
    StatusNote* note_;
    db::Directory& directory_;
    const ShownContacts& shown_;
    std::function<void()> listChanged_;
    RowEditor* rowEditor_;
    // The contact an open edit changes, as its row showed it.
    db::ShownContact editShown_;
};

}  // namespace ui
