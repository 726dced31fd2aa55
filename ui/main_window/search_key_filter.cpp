#include "ui/main_window/search_key_filter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "database/format/search.h"
#include "ui/common/cp1251_boundary.h"

namespace ui {
namespace {

using db::kBackspace;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;

// Ctrl and Alt make a key one of the box's commands (copy, paste, select
// all), not a character. On Windows AltGr arrives as Ctrl+Alt and does type
// a character.
bool IsCommand(Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (modifiers.testFlag(Qt::MetaModifier)) return true;
#ifdef Q_OS_WIN
    if (ctrl && alt) return false;
#endif
    return ctrl || alt;
}

SearchKey ClassifyCharacter(QChar ch) {
    const std::optional<unsigned char> byte = Cp1251Byte(ch);
    if (!byte) return {SearchKey::Kind::Dropped, 0};
    // Other control characters come from keys such as Delete (0x7F on X11),
    // which type nothing into a box.
    if (ch.category() == QChar::Other_Control) return {SearchKey::Kind::None, 0};
    return {SearchKey::Kind::Character, *byte};
}

// The character a key with this code puts into the box; Enter and Escape
// put none, so that the text they were searched with is never the box's.
QChar CharacterOf(const QKeyEvent& event, unsigned char code) {
    if (code == kEnter) return QChar(u'\r');
    if (code == kEscape) return QChar(0x1B);
    return event.text().isEmpty() ? QChar() : event.text().front();
}

// Whether `after` is `before` with characters taken away and none put in.
bool OnlyRemoved(const QString& before, const QString& after) {
    if (after.size() >= before.size()) return false;
    qsizetype prefix = 0;
    while (prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return prefix + suffix == after.size();
}

}  // namespace

SearchKey ClassifySearchKey(const QKeyEvent& event) {
    if (IsCommand(event.modifiers())) return {};
    switch (event.key()) {
        case Qt::Key_Backspace:
            return {SearchKey::Kind::Character, kBackspace};
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return {SearchKey::Kind::Character, kEnter};
        case Qt::Key_Escape:
            return {SearchKey::Kind::Character, kEscape};
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return {};
        default:
            break;
    }
    const QString text = event.text();
    if (text.size() != 1) return {};
    return ClassifyCharacter(text.front());
}

SearchKeyFilter::SearchKeyFilter(QLineEdit* box, std::function<bool(unsigned char)> search,
                                 Follow follow)
    : QObject(box),
      box_(box),
      search_(std::move(search)),
      follow_(std::move(follow)),
      previous_(box->text()),
      current_(box->text()),
      shown_(box->text()) {
    box_->installEventFilter(this);
    if (!follow_) return;
    // Every change passes through here first, the program's own too; only
    // the user's edits are followed.
    connect(box_, &QLineEdit::textChanged, this, [this](const QString& text) {
        previous_ = current_;
        current_ = text;
    });
    connect(box_, &QLineEdit::textEdited, this, &SearchKeyFilter::TextEdited);
}

bool SearchKeyFilter::Search(unsigned char code, QChar character) {
    const QString before = box_->text();
    if (!search_(code)) return false;
    // The text the search was for: Backspace takes the last character off,
    // any other key puts its character at the end.
    if (code == kBackspace)
        shown_ = before.size() <= 1 ? QString(u""_qs) : before.chopped(1);
    else
        shown_ = before + character;
    return true;
}

void SearchKeyFilter::TextEdited(const QString& text) {
    if (!shown_.isNull() && text == shown_) return;
    shown_ = follow_(text, OnlyRemoved(previous_, text)) ? text : QString();
}

bool SearchKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A character typed as several code units (outside the BMP) or a
        // composed sequence: one character after another.
        if (key->text().size() > 1 && !IsCommand(key->modifiers())) {
            TypeEach(key->text());
            return true;
        }
        const SearchKey what = ClassifySearchKey(*key);
        switch (what.kind) {
            case SearchKey::Kind::None:
                return false;
            case SearchKey::Kind::Dropped:
                return true;
            case SearchKey::Kind::Character:
                return !Search(what.code, CharacterOf(*key, what.code));
        }
    }
    if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (input->preeditString().isEmpty() && input->replacementLength() == 0 &&
            !input->commitString().isEmpty()) {
            TypeEach(input->commitString());
            return true;
        }
    }
    return false;
}

void SearchKeyFilter::TypeEach(const QString& text) {
    for (const QChar ch : text) {
        const SearchKey what = ClassifyCharacter(ch);
        if (what.kind != SearchKey::Kind::Character) continue;
        if (!Search(what.code, ch)) return;
        box_->insert(QString(ch));
    }
}

}  // namespace ui
