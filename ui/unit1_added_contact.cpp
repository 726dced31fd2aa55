// After an addition the user sees the new contact: its row scrolled into
// view and marked for a moment. Enter in the boxes of the new contact
// presses "Добавить".
#include <QLineEdit>

#include "ui/Unit1.h"
#include "ui/bit_btn.h"
#include "ui/row_mark.h"
#include "ui/string_grid.h"

void TForm1::SetUpAddKeys() {
    for (QLineEdit* box : {Edit1, Edit2}) {
        connect(box, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->click(); });
    }
}

// The current cell and the boxes stay where the listing left them; only
// the view moves. Of equal contacts the first is as much the new one as
// any other.
void TForm1::ShowAddedContact(const db::Contact& added) {
    const db::ContactList& listed = directory_.contacts();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed.name(i) != added.name || listed.phone(i) != added.phone) continue;
        if (i >= static_cast<std::size_t>(StringGrid1->model()->rowCount())) return;
        const int row = static_cast<int>(i) + 1;
        // The rows the listing added are laid out later; the scroll range
        // must hold them now.
        StringGrid1->doItemsLayout();
        StringGrid1->scrollTo(StringGrid1->model()->index(row - 1, 1),
                              QAbstractItemView::EnsureVisible);
        ui::MarkRow(StringGrid1, row);
        return;
    }
}
