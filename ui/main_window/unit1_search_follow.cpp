// The search result kept matching its box. A key's search is for the box's
// text before the key with the key's character at its end; where the box
// then holds another text (the caret inside it, a selection replaced, a
// paste, a cut, the Delete key, the box's undo), the table is made to show
// the result for the text the box holds, by the same comparison: what a
// character typed gives when characters went in, what Backspace gives when
// they only went out.
#include <string>

#include "ui/common/cp1251_boundary.h"
#include "ui/main_window/Unit1.h"

namespace {

constexpr unsigned char kBackspace = 8;

}  // namespace

void TForm1::FollowSearchBox(bool phones, const QString& text, bool removal) {
    std::string before = ui::ToCp1251(text);
    if (removal || before.empty()) {
        // Backspace takes the added character off again: the search text is
        // the box's, and an empty box shows every contact.
        before.push_back(' ');
        IncrementalSearch(phones, before, kBackspace);
        return;
    }
    const auto last = static_cast<unsigned char>(before.back());
    before.pop_back();
    IncrementalSearch(phones, before, last);
}
