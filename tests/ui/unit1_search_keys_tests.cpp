// Which keys run the as-you-type search, and with which Windows-1251 code.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "ui/search_key_filter.h"

namespace {

using ui::ClassifySearchKey;
using ui::SearchKey;

// One synthetic key press and the classification expected for it; the fields follow the order of
// the initializers in the table below, so a new field or a reordering touches each row.
struct KeyCase {
    const char* what;
    // Qt numbers a letter key by its capital, so small б carries 0x411, the code point of Б; the
    // case shows only in text.
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    SearchKey::Kind kind;
    // Compared only when kind is Character; the other rows put 0 as filler. Unsigned because
    // Cyrillic codes lie above 127, such as 0xE1 (225) for б.
    unsigned char code;
};

TEST(SearchKeyTest, KeysBecomeCodesOrNothing) {
    using K = SearchKey::Kind;
    // Several rows pin which input decides: Backspace gives 8 even with empty text, Delete gives
    // None although it carries a character, and Ctrl+V gives None although its text is a plain
    // "v". None is for keys that type no character, Dropped for a typed character that
    // Windows-1251 lacks, such as ä.
    const KeyCase cases[] = {
        {"Latin letter", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), K::Character, 'a'},
        {"capital with Shift", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), K::Character,
         'A'},
        {"digit", Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), K::Character, '5'},
        {"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), K::Character, ' '},
        {"small be", 0x411, Qt::NoModifier, QStringLiteral("б"), K::Character, 0xE1},
        {"capital Yo", 0x401, Qt::ShiftModifier, QStringLiteral("Ё"), K::Character, 0xA8},
        {"numero sign", 0x2116, Qt::NoModifier, QStringLiteral("№"), K::Character, 0xB9},
        {"euro sign", 0x20AC, Qt::NoModifier, QStringLiteral("€"), K::Character, 0x88},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), K::Character, 8},
        {"Backspace without text", Qt::Key_Backspace, Qt::NoModifier, QString(), K::Character, 8},
        {"Return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), K::Character, 13},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), K::Character, 13},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), K::Character, 27},
        {"keypad digit", Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"), K::Character, '7'},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), K::None, 0},
        {"Left", Qt::Key_Left, Qt::NoModifier, QString(), K::None, 0},
        {"Home", Qt::Key_Home, Qt::NoModifier, QString(), K::None, 0},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), K::None, 0},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, QString(), K::None, 0},
        {"F2", Qt::Key_F2, Qt::NoModifier, QString(), K::None, 0},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), K::None, 0},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), K::None, 0},
        {"Alt+letter", Qt::Key_F, Qt::AltModifier, QStringLiteral("f"), K::None, 0},
        {"a-umlaut", 0xC4, Qt::NoModifier, QStringLiteral("ä"), K::Dropped, 0},
        {"CJK", 0x4E2D, Qt::NoModifier, QStringLiteral("中"), K::Dropped, 0},
    };
    for (const KeyCase& c : cases) {
        // Names the row in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.what);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const SearchKey result = ClassifySearchKey(event);
        EXPECT_EQ(result.kind, c.kind);
        if (c.kind == K::Character) {
            EXPECT_EQ(result.code, c.code);
        }
    }
}

}  // namespace
