#include <gtest/gtest.h>

#include "ui/common/cp1251_boundary.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTest>
#include <string>

namespace {

using ui::Cp1251Byte;
using ui::FromCp1251;
using ui::ToCp1251;

// Types each character as its own key press, as a keyboard layout would;
// a surrogate pair is one key press.
void Type(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Our table against the system's own converter, byte by byte; 0x98 has no
// character there and is ours to keep as U+0098.
TEST(Cp1251, EveryByteDecodesAsTheSystemConverterDoes) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const QString ours = FromCp1251(byte);
        ASSERT_EQ(ours.size(), 1) << "byte " << b;
        if (b == 0x98) {
            EXPECT_EQ(ours.at(0).unicode(), 0x0098);
            continue;
        }
#ifdef _WIN32
        // Windows' own table of its code page 1251.
        wchar_t wide = 0;
        ASSERT_EQ(::MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, byte.data(), 1, &wide, 1), 1)
            << "byte " << b;
        const QString theirs(QChar(static_cast<char16_t>(wide)));
#else
        QStringDecoder icu("windows-1251");
        ASSERT_TRUE(icu.isValid());
        const QString theirs = icu.decode(QByteArray(byte.data(), 1));
        EXPECT_FALSE(icu.hasError()) << "byte " << b;
#endif
        EXPECT_EQ(ours, theirs) << "byte " << b;
    }
}

// Exactly the 256 characters of the bytes have a byte, and each gets its own:
// every UTF-16 unit is tried.
TEST(Cp1251, EachCharacterOfTheCodePageAndNoOtherHasItsByte) {
    const QString decoded = FromCp1251(AllBytes());
    int withByte = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar ch(static_cast<char16_t>(u));
        const auto byte = Cp1251Byte(ch);
        const qsizetype at = decoded.indexOf(ch);
        if (at < 0) {
            EXPECT_FALSE(byte.has_value()) << "U+" << std::hex << u;
        } else {
            ASSERT_TRUE(byte.has_value()) << "U+" << std::hex << u;
            EXPECT_EQ(*byte, at) << "U+" << std::hex << u;
            ++withByte;
        }
    }
    EXPECT_EQ(withByte, 256);
}

TEST(Cp1251, AnyFileBytesRoundTrip) {
    const std::string bytes = AllBytes() + AllBytes();
    EXPECT_EQ(ToCp1251(FromCp1251(bytes)), bytes);
    EXPECT_EQ(ToCp1251(FromCp1251(std::string_view("\0a\0", 3))), std::string("\0a\0", 3));
}

TEST(Cp1251, TextToBytes) {
    struct Case {
        QString text;
        std::string bytes;
        bool fits;
    };
    const Case cases[] = {
        {QString(), "", true},
        {u"Иванов И.И."_qs, "\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.", true},
        {u"Ёё№€Ґґ—«»"_qs, "\xA8\xB8\xB9\x88\xA5\xB4\x97\xAB\xBB", true},
        // What the code page cannot hold: one '?' per character, also for a
        // character made of a surrogate pair, and for a lone surrogate.
        {u"a日本b"_qs, "a??b", false},
        {u"x\U0001F600y"_qs, "x?y", false},
        {QString(QChar(0xD800)) + u"z"_qs, "?z", false},
        {u"?"_qs, "?", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToCp1251(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(ui::FitsCp1251(c.text), c.fits) << c.text.toStdString();
    }
}

TEST(Cp1251Validator, DropsWhatAFileCannotHoldAndKeepsTheCursorBehindTheInsert) {
    struct Case {
        QString input;
        int pos;
        QString output;
        int outPos;
    };
    const Case cases[] = {
        {u"Петров"_qs, 3, u"Петров"_qs, 3},
        {QString(), 0, QString(), 0},
        {u"a日b"_qs, 2, u"ab"_qs, 1},
        {u"a日b"_qs, 3, u"ab"_qs, 2},
        {u"日本"_qs, 2, QString(), 0},
        {u"x\U0001F600y"_qs, 3, u"xy"_qs, 1},
        {u"x\U0001F600y"_qs, 4, u"xy"_qs, 2},
        {u"one\r\ntwo\n"_qs, 9, u"onetwo"_qs, 6},
        // Byte 26 would end the line's text, or the whole data before a name.
        {u"\x1A\u0418ванов"_qs, 7, u"\u0418ванов"_qs, 6},
        {u"Ива\x1Aнов"_qs, 4, u"Иванов"_qs, 3},
        {u"Ива\x1Aнов"_qs, 3, u"Иванов"_qs, 3},
        {QString(QChar(0x1A)), 1, QString(), 0},
        {u"Tab\tstays"_qs, 9, u"Tab\tstays"_qs, 9},
        {QString(QChar(0x0098)), 1, QString(QChar(0x0098)), 1},
    };
    ui::Cp1251Validator validator;
    for (const Case& c : cases) {
        QString input = c.input;
        int pos = c.pos;
        EXPECT_EQ(validator.validate(input, pos), QValidator::Acceptable);
        EXPECT_EQ(input, c.output) << c.input.toStdString();
        EXPECT_EQ(pos, c.outPos) << c.input.toStdString();
    }
}

// On a real box: typed and pasted characters the code page cannot hold
// never appear, the rest of the paste does.
TEST(Cp1251Validator, BoxRefusesTypedAndPastedCharactersOutsideTheCodePage) {
    QLineEdit box;
    box.setValidator(new ui::Cp1251Validator(&box));
    box.show();
    Type(&box, u"Аб日\U0001F600в"_qs);
    EXPECT_EQ(box.text(), u"Абв"_qs);
    EXPECT_EQ(box.cursorPosition(), 3);

    QTest::keyClick(&box, Qt::Key_Left);
    QApplication::clipboard()->setText(u"x\U0001F600\u2116\r\ny"_qs);
    box.paste();
    EXPECT_EQ(box.text(), u"Абx№yв"_qs);
    EXPECT_EQ(box.cursorPosition(), 5);
    EXPECT_TRUE(ui::FitsCp1251(box.text()));

    // A paste holding byte 26 keeps everything around it.
    box.clear();
    QApplication::clipboard()->setText(u"\x1AСклад\x1A 2\x1A"_qs);
    box.paste();
    EXPECT_EQ(box.text(), u"Склад 2"_qs);
    EXPECT_EQ(box.cursorPosition(), 7);
}

// A field is turned into characters only as far as it is shown: its start,
// and an ellipsis when there is more.
TEST(Cp1251, FromCp1251StartConvertsOnlyTheStartOfALongField) {
    const struct {
        std::string bytes;
        std::size_t limit;
        QString shown;
    } cases[] = {
        {"", 3, u""_qs},
        {"\xC0\xE1", 3, u"Аб"_qs},
        {"\xC0\xE1\xE2", 3, u"Абв"_qs},
        {"\xC0\xE1\xE2\xE3", 3, u"Абв\u2026"_qs},
        {"\xC0\xE1\xE2\xE3", 0, u"\u2026"_qs},
        {"x\x98yz", 2, u"x\u0098\u2026"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::FromCp1251Start(c.bytes, c.limit), c.shown) << c.bytes << " " << c.limit;
    }
    // The windows' own limit, on a field of 64 MiB.
    const std::string huge(std::size_t{64} << 20, '\xDF');
    const QString shown = ui::FromCp1251Start(huge);
    ASSERT_EQ(static_cast<std::size_t>(shown.size()), ui::kShownCharacters + 1);
    EXPECT_EQ(shown.first(3), u"ЯЯЯ"_qs);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    EXPECT_EQ(ui::FromCp1251Start(huge.substr(0, ui::kShownCharacters)).size(),
              static_cast<qsizetype>(ui::kShownCharacters));
}

}  // namespace
