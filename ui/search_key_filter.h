// The as-you-type search runs on a key before the search box takes it.
//
// A key becomes the Windows-1251 code of its character: Backspace, Enter
// and Escape are 8, 13 and 27; keys without a character (Delete, arrows,
// Tab, keys held with Ctrl or Alt, which are the box's commands) run no
// search; a character the code page cannot hold runs no search and never
// reaches the box.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QLineEdit;

namespace ui {

struct SearchKey {
    enum class Kind {
        None,       // no character: no search, the box handles the key
        Character,  // search with `code`, then the box handles the key
        Dropped,    // a character without a byte: no search, the box never sees it
    };
    Kind kind = Kind::None;
    unsigned char code = 0;
};

SearchKey ClassifySearchKey(const QKeyEvent& event);

// Installed on a search box: runs `search` with the key's code before the
// box sees the key. When the search returns false (it failed and said so),
// the key does not reach the box.
class SearchKeyFilter : public QObject {
    Q_OBJECT

public:
    SearchKeyFilter(QLineEdit* box, std::function<bool(unsigned char)> search);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Several characters at once (an input method's commit): each is
    // searched for and inserted in turn, as if typed one after another.
    void TypeEach(const QString& text);

    QLineEdit* box_;
    std::function<bool(unsigned char)> search_;
};

}  // namespace ui
