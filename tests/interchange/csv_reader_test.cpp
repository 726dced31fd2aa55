// Encoding detection, the CSV record reader and the separator guess.
#include "interchange/csv_reader.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/text_encoding.h"
#include "tests/interchange/interchange_test_support.h"

namespace interchange {
namespace {

using test::Cp1251;

// Table-driven checks of the steps that turn the bytes of a file into CSV records: the encoding is
// detected, the bytes are decoded, the separator is guessed and the text is split. Each step is
// tested apart, so the CSV cases make their text with QString::fromUtf8 and do not go through
// Decode. In the tables, `what` names the row in the failure message, and the EXPECT checks let
// the later rows run after a failing one.
struct EncodingCase {
    const char* what;
    std::string bytes;
    Encoding expected;
};

// A byte-order mark settles the answer before the rest is looked at: C0 and C1 cannot occur in
// valid UTF-8, yet behind a mark the text is still Utf8. Without a mark, one flaw is enough to
// turn the whole text into Windows1251, as the lone D0 at the end of the cut word shows. Plain
// ASCII reads the same either way and counts as Utf8.
TEST(TextEncodingTest, DetectsTheEncodingOfTheBytes) {
    const std::vector<EncodingCase> cases = {
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "Name,Phone",
         Encoding::Utf8},
        {"mark before text that is not valid UTF-8", "\xEF\xBB\xBF\xC0\xC1", Encoding::Utf8},
        {"valid UTF-8 Cyrillic", "Склад;3-07-15", Encoding::Utf8},
        {"plain ASCII", "Name,Phone\r\nShop,123", Encoding::Utf8},
        {"Windows-1251 Cyrillic", Cp1251("Склад;3-07-15\r\nБухгалтерия;2-31-15"),
         Encoding::Windows1251},
        {"UTF-8 cut inside a character", std::string("Скла") + "\xD0", Encoding::Windows1251},
    };
    for (const EncodingCase& c : cases) EXPECT_EQ(DetectEncoding(c.bytes), c.expected) << c.what;
}

TEST(TextEncodingTest, DecodingDropsOneByteOrderMarkOnly) {
    EXPECT_EQ(Decode("\xEF\xBB\xBFСклад", Encoding::Utf8), QStringLiteral("Склад"));
    // Two marks and an x go in, seven bytes; the first mark is dropped and the second stays as the
    // character U+FEFF, so two characters come out.
    EXPECT_EQ(Decode("\xEF\xBB\xBF\xEF\xBB\xBFx", Encoding::Utf8), QStringLiteral("\uFEFFx"));
    EXPECT_EQ(Decode(Cp1251("Ёлка №1"), Encoding::Windows1251), QStringLiteral("Ёлка №1"));
}

struct CsvCase {
    const char* what;
    const char* text;
    QChar separator;
    std::vector<QStringList> records;
    // Runs parallel to `records`: the line, counted from 1, on which the record of the same index
    // begins.
    std::vector<int> lines;
};

TEST(CsvReaderTest, ReadsRecordsAsRfc4180) {
    const std::vector<CsvCase> cases = {
        {"plain, CR LF", "a,b\r\nc,d\r\n", u',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"LF and a last line without end", "a;b\nc;d", u';', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CR alone", "a\tb\rc\td\r", u'\t', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"quoted separator", "\"Иванов, отдел\",1\r\n", u',', {{"Иванов, отдел", "1"}}, {1}},
        {"doubled quotes", "\"ООО \"\"Ромашка\"\"\";2", u';', {{"ООО \"Ромашка\"", "2"}}, {1}},
        {"line break inside quotes",
         "\"two\r\nlines\",1\r\nnext,2\r\n",
         u',',
         {{"two\r\nlines", "1"}, {"next", "2"}},
         {1, 3}},
        {"empty fields", ",,\r\n", u',', {{"", "", ""}}, {1}},
        {"empty line", "a,b\r\n\r\nc,d\r\n", u',', {{"a", "b"}, {""}, {"c", "d"}}, {1, 2, 3}},
        {"quote inside an unquoted field stays", "5\" disk,1\r\n", u',', {{"5\" disk", "1"}}, {1}},
        {"text after the closing quote stays", "\"a\"b,1\r\n", u',', {{"ab", "1"}}, {1}},
        {"other separators are text", "a;b,c\r\n", u',', {{"a;b", "c"}}, {1}},
    };
    for (const CsvCase& c : cases) {
        const std::vector<CsvRecord> records = ReadCsv(QString::fromUtf8(c.text), c.separator);
        std::vector<QStringList> fields;
        std::vector<int> lines;
        for (const CsvRecord& r : records) {
            fields.push_back(r.fields);
            lines.push_back(r.line);
        }
        EXPECT_EQ(fields, c.records) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(CsvReaderTest, AQuoteLeftOpenNamesTheLineItWasOpenedOn) {
    try {
        ReadCsv(QStringLiteral("a,b\r\nc,d\r\n\"open,1\r\nmore\r\n"), u',');
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.line(), 3);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Строка 3: кавычка")))
            << error.message().toStdString();
    }
}

struct SeparatorCase {
    const char* what;
    const char* text;
    QChar expected;
};

// Agreement between the rows comes before the number of fields. With semicolons, each of the three
// rows about Иванов has two fields; with commas only the first has, so the semicolon wins. In the
// single row a,b;c,d both separators agree with themselves, and the comma's three fields beat the
// semicolon's two. Where neither splits anything, the comma is the answer.
TEST(CsvReaderTest, DetectsTheSeparator) {
    const std::vector<SeparatorCase> cases = {
        {"comma", "Name,Phone\r\nA,1\r\nB,2\r\n", u','},
        {"semicolon with commas in names", "Иванов, бухгалтерия;1\r\nСклад;2\r\nГараж;3\r\n", u';'},
        {"tab", "Имя\tТелефон\r\nА\t1\r\n", u'\t'},
        {"quoted commas do not count", "\"a,b,c\";1\r\n\"d,e\";2\r\n", u';'},
        {"more fields win a tie of agreement", "a,b;c,d\r\n", u','},
        {"one column", "Склад\r\nГараж\r\n", u','},
    };
    for (const SeparatorCase& c : cases)
        EXPECT_EQ(DetectSeparator(QString::fromUtf8(c.text)), c.expected) << c.what;
}

}  // namespace
}  // namespace interchange
