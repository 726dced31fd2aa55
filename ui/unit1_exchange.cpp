// The main window's import, export and print commands. Their work is done
// by ui::ExchangeCommands; here the window hands it the database in use,
// the rows the table lists and the table's font, and lists the database
// again after an import.

#include "ui/Unit1.h"
#include "ui/exchange_commands.h"
#include "ui/string_grid.h"

ui::ExchangeCommands* TForm1::Exchange() {
    // Owned by the window as its child.
    if (!exchange_) exchange_ = new ui::ExchangeCommands(this);
    return exchange_;
}

// The rows 1 to k of the listing or search result on screen, as they stand.
db::ContactList TForm1::ListedContacts() const {
    db::ContactList listed;
    for (int row = 1; !StringGrid1->Cell(0, row).empty(); ++row)
        listed.push_back(StringGrid1->Cell(1, row), StringGrid1->Cell(2, row));
    return listed;
}

void TForm1::N21Click() {
    if (Exchange()->Import(directory_)) ShowAllContacts();
}

void TForm1::N22Click() {
    if (const auto exported =
            Exchange()->Export(DatabaseFile(), ListedContacts(), StringGrid1->font()))
        ShowExportedNote(exported->path, exported->contacts);
}

void TForm1::N23Click() {
    Exchange()->Print(DatabaseFile(), ListedContacts(), StringGrid1->font());
}
