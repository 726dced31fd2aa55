// Files of shapes that once cost memory out of all proportion: a cell or a
// line above the limits is refused naming its line, empty lines and fields
// cost nothing and keep the line numbers right, an oversized picture in a
// vCard is passed over, and UTF-8 is judged without decoding the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/csv_stream.h"
#include "interchange/import_error.h"
#include "interchange/import_source.h"
#include "interchange/text_encoding.h"
#include "interchange/vcard_reader.h"
#include "tests/interchange/interchange_test_support.h"

namespace interchange {
namespace {

using test::Contacts;
using test::Lines;

// Gives the message of a refusal, whether the constructor or Read throws it. Accepted input gives
// "no error", which equals no expected message, so the comparison fails legibly.
std::string Refusal(const std::string& bytes, const char* fileName) {
    try {
        const ImportSource source(bytes, QString::fromUtf8(fileName));
        source.Read(source.detectedEncoding());
    } catch (const ImportError& error) {
        return error.message().toStdString();
    }
    return "no error";
}

struct TooLongCase {
    const char* what;
    std::string bytes;
    const char* fileName;
    const char* message;
};

TEST(LargeInputTest, ACellOrLineAboveTheLimitIsRefusedNamingItsLine) {
    const std::string big(kCsvCellLimit + 1, 'x');
    const std::string head = "Имя,Телефон\r\nА,1\r\n\r\n";  // the big one on line 4
    const std::string bigName = "FN:" + std::string(kVCardLineLimit, 'x');
    const std::vector<TooLongCase> cases = {
        {"an unquoted cell", head + big + ",2\r\n", "a.csv",
         "Строка 4: ячейка длиннее 64 КБ. В таблице контактов таких не бывает: файл повреждён "
         "или это не таблица контактов."},
        {"a quoted cell over many lines, named by its first", head + "\"" + big + "\r\n\",2\r\n",
         "a.csv",
         "Строка 4: ячейка длиннее 64 КБ. В таблице контактов таких не бывает: файл повреждён "
         "или это не таблица контактов."},
        {"a line of short cells", head + std::string(kCsvRecordLimit + 2, ',') + "\r\n", "a.csv",
         "Строка 4: строка таблицы длиннее 64 КБ. В таблице контактов таких не бывает: файл "
         "повреждён или это не таблица контактов."},
        {"a file of one line without an end", big, "a.csv",
         "Строка 1: ячейка длиннее 64 КБ. В таблице контактов таких не бывает: файл повреждён "
         "или это не таблица контактов."},
        {"a vCard name folded beyond the limit",
         "BEGIN:VCARD\r\nVERSION:3.0\r\n" + bigName.substr(0, 100) + "\r\n " + bigName +
             "\r\nEND:VCARD\r\n",
         "a.vcf", "Строка 3: строка карточки vCard длиннее 64 КБ: файл повреждён."},
    };
    for (const TooLongCase& c : cases) EXPECT_EQ(Refusal(c.bytes, c.fileName), c.message) << c.what;
}

TEST(LargeInputTest, EmptyLinesAndFieldsCostNothingAndKeepTheLineNumbers) {
    // A million line ends of every kind before, among and after the rows.
    std::string blank;
    // Three line ends in four bytes, so 750000 lines in the block. It ends in a lone CR: text put
    // after it must not begin with LF, or the two would count as one end.
    for (int i = 0; i < 250000; ++i) blank += "\r\n\n\r";
    const std::string bytes = blank + "Имя;;;Телефон;;\r\n" + blank + "Склад;;;3-07-15;;\r\n" +
                              blank + ";;;;;\r\n" + blank + "\"Б\r\n";
    const ImportSource source(bytes, QStringLiteral("blank.csv"));
    EXPECT_EQ(source.separator(source.detectedEncoding()), u';');
    try {
        source.Read(source.detectedEncoding());
        // Without this, a Read that returned would pass with no line checked.
        ADD_FAILURE() << "no error";
    } catch (const ImportError& error) {
        // Each group of four ends makes three lines: CR LF, LF, CR.
        EXPECT_EQ(error.line(), 4 * 750000 + 4);
    }
    // The same bytes without the unclosed row, five of them, since Б takes two in UTF-8.
    const ImportSource good(bytes.substr(0, bytes.size() - std::string("\"Б\r\n").size()),
                            QStringLiteral("blank.csv"));
    const ImportResult result = good.Read(good.detectedEncoding());
    EXPECT_EQ(Lines(result.contacts), Lines(Contacts({{"Склад", "3-07-15"}})));
    // The row of bare separators counts as skipped; the blank lines and the heading do not.
    EXPECT_EQ(result.skipped, 1u);
}

TEST(LargeInputTest, AnOversizedPictureInAVCardIsPassedOver) {
    const std::string photo(4 * kVCardLineLimit, 'Q');
    std::string folded;
    for (std::size_t i = 0; i < photo.size(); i += 72) folded += "\r\n " + photo.substr(i, 72);
    // Needed fields follow the picture in both cards, so the reader has to find where the value
    // ends and go on. The first picture is one physical line; the second is folded into short
    // lines, too long just as a whole, and closed by an empty line.
    const std::string bytes =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Склад\r\nPHOTO;ENCODING=b:" + photo +
        "\r\nTEL:3-07-15\r\nEND:VCARD\r\n" +
        "BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64:" + folded +
        "\r\n\r\nFN:Касса\r\nTEL:2-22-22\r\nEND:VCARD\r\n";
    const ImportSource source(bytes, QStringLiteral("photo.vcf"));
    EXPECT_EQ(Lines(source.Read(source.detectedEncoding()).contacts),
              Lines(Contacts({{"Склад", "3-07-15"}, {"Касса", "2-22-22"}})));
}

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

TEST(LargeInputTest, Utf8IsJudgedAsTheDecoderJudgesIt) {
    const std::vector<Utf8Case> cases = {
        {"ASCII", "Name", true},
        {"Cyrillic and a sign of four bytes", "Ёж \xF0\x9F\x93\x9E", true},
        {"the highest character", "\xF4\x8F\xBF\xBF", true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong of three bytes", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lone continuation byte", "a\x80", false},
        {"cut at the end", "\xD0", false},
        {"Windows-1251 Cyrillic", "\xD1\xEA\xEB\xE0\xE4", false},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.what;
        // What the program decides agrees with Qt's decoder.
        const QString decoded =
            QString::fromUtf8(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
        // Qt puts U+FFFD in place of malformed bytes, so its absence means valid input. This holds
        // as long as no case contains U+FFFD itself, which is valid UTF-8.
        EXPECT_EQ(!decoded.contains(QChar(0xFFFD)), c.valid) << c.what;
    }
}

}  // namespace
}  // namespace interchange
