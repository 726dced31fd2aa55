#include <gtest/gtest.h>

#include "database/format/cp1251_table.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#include <locale.h>
#include <wctype.h>
#endif

#include <cerrno>
#include <optional>
#include <string>

#include "tests/database/windows1251.h"

namespace db {
namespace {

#if !defined(_WIN32)
// Converts one character between the code page and wide characters with
// the C library's own tables; nullopt when it has no counterpart.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    template <class In, class Out>
    std::optional<Out> Convert(In in) {
        Out out{};
        char* inPtr = reinterpret_cast<char*>(&in);
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t inLeft = sizeof in;
        std::size_t outLeft = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 || outLeft != 0)
            return std::nullopt;
        return out;
    }

private:
    iconv_t cd_;
};

// Checked against glibc's Windows-1251 charmap and the Unicode case mapping
// of its C.UTF-8 locale, so that a mistyped pair in the table shows up.
TEST(LowercaseTable, AgreesWithIconvAndTowlowerForEveryByte) {
    Converter toWide("WCHAR_T", "WINDOWS-1251");
    Converter toBytes("WINDOWS-1251", "WCHAR_T");
    ASSERT_TRUE(toWide.ok() && toBytes.ok()) << "iconv lacks WINDOWS-1251";
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr)) << "no C.UTF-8 locale";

    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const unsigned char byte = static_cast<unsigned char>(b);
        unsigned char expected = byte;
        if (std::optional<wchar_t> wide = toWide.Convert<unsigned char, wchar_t>(byte)) {
            const wchar_t small =
                static_cast<wchar_t>(towlower_l(static_cast<wint_t>(*wide), utf8));
            std::optional<unsigned char> back = toBytes.Convert<wchar_t, unsigned char>(small);
            ASSERT_TRUE(back.has_value()) << "small form outside the code page";
            expected = *back;
        }
        EXPECT_EQ(LowercaseTable()[byte], expected);
        EXPECT_EQ(LowercaseByte(byte), expected);
        if (expected != byte) ++changed;
    }
    freelocale(utf8);
    // 26 Latin, 32 Russian and 15 other capitals: proof that the source
    // really did map something rather than agreeing on identity.
    EXPECT_EQ(changed, 26 + 32 + 15);
    EXPECT_EQ(LowercaseByte(0x98), 0x98);  // unassigned in the code page
}

// Every byte's character as glibc's charmap has it (0x98, unassigned there,
// is ours to keep as U+0098), and each character gives its byte back.
TEST(Cp1251Characters, AgreeWithIconvAndRoundTripEveryByte) {
    Converter toWide("WCHAR_T", "WINDOWS-1251");
    ASSERT_TRUE(toWide.ok()) << "iconv lacks WINDOWS-1251";
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const unsigned char byte = static_cast<unsigned char>(b);
        const char16_t ch = Cp1251Characters()[byte];
        if (b == 0x98) {
            EXPECT_EQ(ch, u'\u0098');
        } else {
            const std::optional<wchar_t> wide = toWide.Convert<unsigned char, wchar_t>(byte);
            ASSERT_TRUE(wide.has_value());
            EXPECT_EQ(static_cast<wchar_t>(ch), *wide);
        }
        EXPECT_EQ(Cp1251Byte(ch), std::optional<unsigned char>(byte));
    }
    EXPECT_EQ(Cp1251Byte(u'\u00C0'), std::nullopt);  // À: Latin-1, not the code page
    EXPECT_EQ(Cp1251Byte(u'\xD83D'), std::nullopt);  // half of a surrogate pair
}
#else
// Every byte's character as the system's own converter of code page 1251
// has it, and each character gives its byte back.
TEST(Cp1251Characters, AgreeWithTheSystemAndRoundTripEveryByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char byte = static_cast<char>(b);
        wchar_t wide = 0;
        ASSERT_EQ(::MultiByteToWideChar(1251, 0, &byte, 1, &wide, 1), 1);
        const char16_t ch = Cp1251Characters()[static_cast<unsigned char>(b)];
        EXPECT_EQ(static_cast<wchar_t>(ch), wide);
        EXPECT_EQ(Cp1251Byte(ch), std::optional<unsigned char>(static_cast<unsigned char>(b)));
    }
}
#endif  // !_WIN32

TEST(Lowercase, MapsEachByteAndKeepsTheLength) {
    using test::Windows1251;
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {Windows1251("Бухгалтерия"), Windows1251("бухгалтерия")},
        {Windows1251("ЁЛКА ёлка"), Windows1251("ёлка ёлка")},
        {Windows1251("ООО \"Ромашка\" №5, ABC-12"), Windows1251("ооо \"ромашка\" №5, abc-12")},
        {std::string("\0\r\n\x1A\x98\xFF", 6), std::string("\0\r\n\x1A\x98\xFF", 6)},
        {"\x80\x8A\xA8\xAF\xBD", "\x90\x9A\xB8\xBF\xBE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lowercase(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace db
