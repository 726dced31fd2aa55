// The details of reading vCards that the file fixtures do not show alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/vcard_reader.h"
#include "tests/interchange/interchange_test_support.h"

namespace interchange {
namespace {

using test::Cp1251;

// One card and what reading it must give. The bytes are kept raw so that a case can mix encodings
// within one card; fileEncoding counts for a property that names no CHARSET.
struct CardCase {
    const char* what;
    std::string bytes;
    Encoding fileEncoding;
    QString name;
    QStringList phones;
};

// END:VCARD is joined straight on, so lines must end with its own CRLF. Every line end made here
// is CRLF, which is why the LF case spells out its whole card.
std::string Card(const std::string& version, const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

TEST(VCardTest, ReadsNamesAndNumbers) {
    // The two folding cases differ by one space: 2.1 keeps the space that marks a continuation, so
    // one is enough for "Long Name", while 3.0 drops it and needs two. A tab marks one as well:
    // "1", then tab and "2", gives "12".
    const std::vector<CardCase> cases = {
        {"2.1 folding keeps the space",
         Card("2.1", "FN:Long\r\n Name\r\n"),
         Encoding::Utf8,
         QStringLiteral("Long Name"),
         {}},
        {"3.0 folding drops one space",
         Card("3.0", "FN:Long\r\n  Name\r\nTEL:1\r\n\t2\r\n"),
         Encoding::Utf8,
         QStringLiteral("Long Name"),
         {QStringLiteral("12")}},
        {"LF line ends",
         "BEGIN:VCARD\nVERSION:3.0\nFN:A\nTEL:1\nEND:VCARD\n",
         Encoding::Utf8,
         QStringLiteral("A"),
         {QStringLiteral("1")}},
        {"no CHARSET: the file's encoding",
         Card("2.1", Cp1251("FN:Склад\r\n")),
         Encoding::Windows1251,
         QStringLiteral("Склад"),
         {}},
        {"CHARSET overrides the file's encoding",
         Card("2.1", "FN;CHARSET=UTF-8:Склад\r\n" + Cp1251("TEL;CHARSET=windows-1251:№1\r\n")),
         Encoding::Windows1251,
         QStringLiteral("Склад"),
         {QStringLiteral("№1")}},
        {"bare QUOTED-PRINTABLE, '=' without hex stays",
         Card("2.1", "FN;QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=AF =3D =ZZ\r\n"),
         Encoding::Utf8,
         QStringLiteral("Я = =ZZ"),
         {}},
        {"escaped line break and backslash",
         Card("3.0", "FN:a\\nb\\\\c\r\n"),
         Encoding::Utf8,
         QStringLiteral("a\nb\\c"),
         {}},
        {"empty FN gives way to N",
         Card("3.0", "FN:\r\nN:Petrov;Ivan;;Dr.;Jr.\r\n"),
         Encoding::Utf8,
         QStringLiteral("Dr. Petrov Ivan Jr."),
         {}},
        {"lower-case names and a group",
         Card("3.0", "fn:a\r\nhome.tel;type=cell:1\r\n"),
         Encoding::Utf8,
         QStringLiteral("a"),
         {QStringLiteral("1")}},
        {"a photo in 2.1 base64 without indent is passed over",
         Card("2.1",
              "FN:A\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\nSkZJRgAB\r\n\r\nTEL:5\r\n"),
         Encoding::Utf8,
         QStringLiteral("A"),
         {QStringLiteral("5")}},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ImportedEntry> entries = ReadVCards(c.bytes, c.fileEncoding);
        // Fatal, because entries[0] is read next; it also ends the whole test, so later cases do
        // not run.
        ASSERT_EQ(entries.size(), 1u);
        // Compared as UTF-8, which a failure message can show as text.
        EXPECT_EQ(entries[0].name.toStdString(), c.name.toStdString());
        EXPECT_EQ(entries[0].phones, c.phones);
    }
}

TEST(VCardTest, RecognisesAVCardByItsFirstLine) {
    // A byte order mark, an empty line, leading spaces and lower case must all be tolerated.
    EXPECT_TRUE(LooksLikeVCard("\xEF\xBB\xBF\r\n  begin:vcard\r\n"));
    // A BEGIN:VCARD further down does not count once another line of text has come first.
    EXPECT_FALSE(LooksLikeVCard("Name,Phone\r\nBEGIN:VCARD\r\n"));
}

}  // namespace
}  // namespace interchange
