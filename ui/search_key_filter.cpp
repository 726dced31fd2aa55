#include "ui/search_key_filter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "database/search.h"
#include "ui/cp1251.h"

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

SearchKeyFilter::SearchKeyFilter(QLineEdit* box, std::function<bool(unsigned char)> search)
    : QObject(box), box_(box), search_(std::move(search)) {
    box_->installEventFilter(this);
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
                return !search_(what.code);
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
        if (!search_(what.code)) return;
        box_->insert(QString(ch));
    }
}

}  // namespace ui
