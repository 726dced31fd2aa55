// After an addition the user sees the new contact: its row scrolled into
// view and marked for a moment. Enter in the boxes of the new contact
// presses "Добавить".
#include <QLineEdit>

#include "ui/common/bit_btn.h"
#include "ui/main_window/Unit1.h"
#include "ui/table/row_mark.h"
#include "ui/table/string_grid.h"

void TForm1::SetUpAddKeys() {
    for (QLineEdit* box : {Edit1, Edit2}) {
        connect(box, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->click(); });
    }
}

// The current cell and the boxes stay where the listing left them; only
// the view moves.
void TForm1::ShowAddedContact(std::size_t position) {
    if (position >= static_cast<std::size_t>(StringGrid1->model()->rowCount())) return;
    const int row = static_cast<int>(position) + 1;
    // The rows the listing added are laid out later; the scroll range must
    // hold them now.
    StringGrid1->doItemsLayout();
    StringGrid1->scrollTo(StringGrid1->model()->index(row - 1, 1),
                          QAbstractItemView::EnsureVisible);
    ui::MarkRow(StringGrid1, row);
}
