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
//
// The key's search is for the box's text before the key and the key's own
// character at its end. When the box then holds another text (the caret
// was not at the end, part of the text was selected) or its text changes
// without a character key (paste, cut, the Delete key, the box's undo),
// `follow` searches for the text the box now holds, so that the table never
// shows the result of a text that is nowhere on the screen. `removal` tells
// it that the change only took characters away, as Backspace does.
class SearchKeyFilter : public QObject {
    Q_OBJECT

public:
    using Follow = std::function<bool(const QString& text, bool removal)>;

    SearchKeyFilter(QLineEdit* box, std::function<bool(unsigned char)> search, Follow follow = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Several characters at once (an input method's commit): each is
    // searched for and inserted in turn, as if typed one after another.
    void TypeEach(const QString& text);
    // Searches for the key's code and notes the text that search was for.
    bool Search(unsigned char code, QChar character);
    void TextEdited(const QString& text);

    QLineEdit* box_;
    std::function<bool(unsigned char)> search_;
    Follow follow_;
    // The box's text before its last change and after it, and the text
    // whose result the table shows (null when unknown: a search failed).
    QString previous_;
    QString current_;
    QString shown_;
};

}  // namespace ui
