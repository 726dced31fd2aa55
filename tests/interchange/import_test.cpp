// Files in the shapes spreadsheets, contact programs and this program
// write, read as contacts; and the files that must be refused.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/import_source.h"
#include "tests/interchange/interchange_test_support.h"

namespace interchange {
namespace {

using test::Contacts;
using test::Cp1251;
using test::Expected;
using test::Lines;

// Whole files, given as bytes and a name, go through ImportSource, which tells their format,
// encoding and table layout and reads them into contacts. Fixtures() feeds two tests: one compares
// the exact result of each file, the other damages copies of them at random. Between these,
// smaller tests pin down the guess of the columns, a caller's own choice of encoding and columns,
// the characters the database cannot hold, and the message for each kind of refused file.
struct FixtureCase {
    const char* what;
    const char* fileName;
    std::string bytes;
    Format format;
    Encoding encoding;
    std::vector<Expected> contacts;
    // Rows, cards or database records with neither a name nor a number, such as the row ;; or a
    // card with an empty FN. A row with a name and no number is not among them: it becomes a
    // contact with an empty phone. The heading row is not counted either.
    std::size_t skipped = 0;
    // Characters that Windows-1251 lacks and that came out as '?': the é of Café makes this 1.
    std::size_t replaced = 0;
};

// A table row gives one contact for each number. In the first Google file Анна Смирнова has two
// numbers in one cell, parted by ' ::: ', and a third in another column, so her row becomes three
// contacts. Where the name is split over columns it is put together as family name, first name,
// middle name, whatever their order in the file; if those are empty, the organization stands in. A
// line break inside a quoted name becomes one space.
std::vector<FixtureCase> Fixtures() {
    // In the vCard cases FN is preferred, then N with its parts joined by spaces, then ORG. A
    // charset given on a property rules that property alone: the second 2.1 card holds
    // Windows-1251 bytes in a file detected as UTF-8. Unfolding removes the line break and one
    // space only, so of the two spaces before 000-00-01 one remains in the number.
    return {
        {"spreadsheet in Windows-1251 with ';' and a heading row",
         "Телефоны.csv",
         Cp1251("Название;Телефон;Примечание\r\n"
                "Бухгалтерия;2-31-15;2 этаж\r\n"
                "Иванов, отдел кадров;2-40-01;\r\n"
                ";;\r\n"
                "Склад;3-07-15;ворота №2\r\n"),
         Format::Csv,
         Encoding::Windows1251,
         {{"Бухгалтерия", "2-31-15"}, {"Иванов, отдел кадров", "2-40-01"}, {"Склад", "3-07-15"}},
         1},
        {"UTF-8 with mark, quoted commas, quotes and line breaks",
         "contacts.csv",
         "\xEF\xBB\xBF"
         "Имя,Телефон\r\n"
         "\"Петров, Пётр\",+7 (495) 123-45-67\r\n"
         "\"ООО \"\"Ромашка\"\"\r\nприёмная\",\"8 800 555-35-35\"\r\n"
         "Café Ёж,1-11\r\n",
         Format::Csv,
         Encoding::Utf8,
         {{"Петров, Пётр", "+7 (495) 123-45-67"},
          {"ООО \"Ромашка\" приёмная", "8 800 555-35-35"},
          {"Caf? Ёж", "1-11"}},
         0,
         1},
        {"Google Contacts: wide, 'Phone N - Value', ' ::: ' inside a cell",
         "google.csv",
         "Name,Given Name,Family Name,Phonetic Name,E-mail 1 - Type,E-mail 1 - Value,"
         "Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\r\n"
         "Анна Смирнова,Анна,Смирнова,,* Home,anna@example.org,Mobile,+7 916 111-22-33 ::: +7 "
         "916 444-55-66,Work,+7 495 777-88-99\r\n"
         "Без номера,,,,,nobody@example.org,,,,\r\n"
         ",,,,,,,,,\r\n"
         "Сервис,,,,,,Work,8-800-100,,\r\n",
         Format::Csv,
         Encoding::Utf8,
         {{"Анна Смирнова", "+7 916 111-22-33"},
          {"Анна Смирнова", "+7 916 444-55-66"},
          {"Анна Смирнова", "+7 495 777-88-99"},
          {"Без номера", ""},
          {"Сервис", "8-800-100"}},
         1},
        {"Google Contacts today: the name split into First, Middle and Last Name",
         "contacts.csv",
         "First Name,Middle Name,Last Name,Phonetic First Name,Name Prefix,Nickname,File As,"
         "Organization Name,Organization Title,Labels,E-mail 1 - Label,E-mail 1 - Value,"
         "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\n"
         "Анна,,Смирнова,,,,,,,* myContacts,Home,anna@example.org,Mobile,+7 916 111-22-33 ::: "
         "+7 916 444-55-66,Work,+7 495 777-88-99\r\n"
         "Иван,Петрович,Сидоров,,,,,ООО Вектор,Директор,* myContacts,,,Work,2-22-22,,\r\n"
         ",,,,,,,Сервисный центр,,* myContacts,,,Work,8-800-100,,\r\n",
         Format::Csv,
         Encoding::Utf8,
         {{"Смирнова Анна", "+7 916 111-22-33"},
          {"Смирнова Анна", "+7 916 444-55-66"},
          {"Смирнова Анна", "+7 495 777-88-99"},
          {"Сидоров Иван Петрович", "2-22-22"},
          {"Сервисный центр", "8-800-100"}}},
        {"a personnel list: Фамилия, Имя, Отчество in Windows-1251",
         "Сотрудники.csv",
         Cp1251("Фамилия;Имя;Отчество;Телефон\r\n"
                "Иванов;Иван;Иванович;2-31-15\r\n"
                "Петрова;Анна;;2-40-01\r\n"),
         Format::Csv,
         Encoding::Windows1251,
         {{"Иванов Иван Иванович", "2-31-15"}, {"Петрова Анна", "2-40-01"}}},
        {"an empty name column gives way to one with names",
         "x.csv",
         "Название;Организация;Телефон\r\n;Склад;3-07-15\r\n;Гараж;5-40-12\r\n",
         Format::Csv,
         Encoding::Utf8,
         {{"Склад", "3-07-15"}, {"Гараж", "5-40-12"}}},
        {"no heading row: the numbers show which column is which",
         "list.txt",
         Cp1251("2-31-15\tБухгалтерия\r\n3-07-15\tСклад\r\n"),
         Format::Csv,
         Encoding::Windows1251,
         {{"Бухгалтерия", "2-31-15"}, {"Склад", "3-07-15"}}},
        {"a first contact named like a heading is no heading row",
         "x.csv",
         "Телефон доверия;8-800-2000-122\r\nСклад;3-07-15\r\n",
         Format::Csv,
         Encoding::Utf8,
         {{"Телефон доверия", "8-800-2000-122"}, {"Склад", "3-07-15"}}},
        {"unknown headings above numbers are still headings",
         "x.csv",
         "Отдел;Внутр.\r\nКасса;101\r\nАрхив;102\r\n",
         Format::Csv,
         Encoding::Utf8,
         {{"Касса", "101"}, {"Архив", "102"}}},
        {"vCard 2.1 with quoted-printable UTF-8 and soft line breaks",
         "phone.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2;=D0=98=D0="
         "B2=D0=B0=D0=BD;;;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD "
         "=D0=98=D0=B2=D0=B0=\r\n"
         "=D0=BD=D0=BE=D0=B2\r\n"
         "TEL;CELL;PREF:+79161234567\r\n"
         "TEL;WORK:8 (495) 222-33-44\r\n"
         "END:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=WINDOWS-1251;QUOTED-PRINTABLE:=D1=EA=EB=E0=E4;;;;\r\n"
         "TEL;HOME:3-07-15\r\n"
         "END:VCARD\r\n",
         Format::VCard,
         Encoding::Utf8,
         {{"Иван Иванов", "+79161234567"},
          {"Иван Иванов", "8 (495) 222-33-44"},
          {"Склад", "3-07-15"}}},
        {"vCard 4.0: tel: URIs, quoted parameters, groups, folding, escapes, N without FN",
         "export.vcf",
         "BEGIN:VCARD\r\nVERSION:4.0\r\n"
         "FN:Отдел продаж\\, склад\\; ворота\r\n"
         "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+7-495-100-20-30\r\n"
         "item1.TEL;TYPE=cell:+7 916\r\n  000-00-01\r\n"
         "END:VCARD\r\n"
         "\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\n"
         "N:Сидорова;Мария;Петровна;;\r\n"
         "TEL:2-22-22\r\n"
         "END:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nORG:ЗАО Вектор;Бухгалтерия\r\nTEL:5-55\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\r\nEND:VCARD\r\n",
         Format::VCard,
         Encoding::Utf8,
         {{"Отдел продаж, склад; ворота", "+7-495-100-20-30"},
          {"Отдел продаж, склад; ворота", "+7 916 000-00-01"},
          {"Сидорова Мария Петровна", "2-22-22"},
          {"ЗАО Вектор Бухгалтерия", "5-55"}},
         1},
        {"a database of this program, taken byte for byte",
         "other.dat",
         Cp1251("Архив\r\n1-11-11\r\n\r\n\r\nКасса\r\n2-22-22\r\n"),
         Format::Database,
         Encoding::Windows1251,
         {{"Архив", "1-11-11"}, {"Касса", "2-22-22"}},
         1},
    };
}

TEST(ImportTest, ReadsRealWorldShapedFiles) {
    for (const FixtureCase& c : Fixtures()) {
        SCOPED_TRACE(c.what);
        const ImportSource source(c.bytes, QString::fromUtf8(c.fileName));
        EXPECT_EQ(source.format(), c.format);
        EXPECT_EQ(source.detectedEncoding(), c.encoding);
        // With no columns given, a table is read by its own guess. Together with the detected
        // encoding this is the result for a caller that overrides nothing.
        const ImportResult result = source.Read(source.detectedEncoding());
        EXPECT_EQ(Lines(result.contacts), Lines(Contacts(c.contacts)));
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.replaced, c.replaced);
    }
}

// A heading that merely contains a familiar word must not be picked. Of the six columns, counted
// from 0, the name is column 0 and not Phonetic Name, and the numbers are columns 3 and 5, not the
// Type and Label columns beside them.
TEST(ImportTest, GuessesHeadingsAndColumnsOfAWideTable) {
    const ImportSource source(
        "Name,Phonetic Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\n"
        "A,,Mobile,1-1,Work,2-2\r\n",
        QStringLiteral("g.csv"));
    const CsvLayout layout = source.Layout(Encoding::Utf8);
    EXPECT_TRUE(layout.header);
    EXPECT_EQ(layout.columnCount, 6);
    EXPECT_EQ(layout.headings.at(3), QStringLiteral("Phone 1 - Value"));
    EXPECT_EQ(layout.guess, (CsvColumns{0, {3, 5}}));
}

TEST(ImportTest, GuessesANameMadeOfItsParts) {
    struct Case {
        const char* what;
        const char* bytes;
        // Filled in the order name, phones, nameParts: {5, {6, 7}, {3, 1, 2}} takes the numbers
        // from columns 6 and 7, builds the name from columns 3, 1 and 2 in that order, and falls
        // back on column 5.
        CsvColumns guess;
    };
    // Parts are used only where there is a family name to lead them and something to join to it.
    // Without a filled family name column the first name becomes the whole name and nameParts
    // stays empty, and a family name with no other part is a plain name column too. An existing
    // whole name column makes the parts needless.
    const std::vector<Case> cases = {
        {"Outlook: parts before the company, which stands in when they are empty",
         "Title,First Name,Middle Name,Last Name,Suffix,Company,Business Phone,Mobile Phone\r\n"
         ",Ivan,,Petrov,,Vector,1-11,2-22\r\n",
         {5, {6, 7}, {3, 1, 2}}},
        {"a whole name column wins over the parts",
         "Name,Given Name,Family Name,Phone\r\nA,B,C,1\r\n",
         {0, {3}, {}}},
        {"a family name alone is the name", "Фамилия;Телефон\r\nИванов;1\r\n", {0, {1}, {}}},
        {"parts without a family name are no name",
         "Имя;Отчество;Телефон\r\nИван;Петрович;1\r\n",
         {0, {2}, {}}},
        {"an empty family name column is no name",
         "Фамилия;Имя;Телефон\r\n;Иван;1\r\n;Пётр;2\r\n",
         {1, {2}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportSource source(c.bytes, QStringLiteral("a.csv"));
        const CsvLayout layout = source.Layout(Encoding::Utf8);
        EXPECT_TRUE(layout.header);
        // The three fields are compared one by one, so a failure shows which part of the guess is
        // wrong.
        EXPECT_EQ(layout.guess.name, c.guess.name);
        EXPECT_EQ(layout.guess.phones, c.guess.phones);
        EXPECT_EQ(layout.guess.nameParts, c.guess.nameParts);
    }
}

// The encoding and columns passed to Read win over what the source found out itself, even where
// the choice is a poor one. One ImportSource is read several times here, so a Read must not change
// what the next one sees.
TEST(ImportTest, ChosenEncodingAndColumnsOverrideTheGuess) {
    const std::string bytes = Cp1251("Имя;Телефон;Мобильный\r\nСклад;3-07-15;8-916\r\n");
    const ImportSource source(bytes, QStringLiteral("a.csv"));
    // Read as UTF-8 the Windows-1251 letters are not text: each becomes one
    // replacement character and then '?'.
    const ImportResult wrong = source.Read(Encoding::Utf8, CsvColumns{0, {1}});
    // The phone is ASCII and survives the wrong encoding. The heading row is as unreadable as the
    // name, yet it still yields no contact.
    EXPECT_EQ(Lines(wrong.contacts), Lines(Contacts({{"?????", "3-07-15"}})));
    // Five for the five letters of Склад; the letters lost in the heading row are not counted.
    EXPECT_EQ(wrong.replaced, 5u);

    // Column 2 alone is chosen, so the number in column 1 is left out although its heading would
    // match.
    const ImportResult mobile = source.Read(Encoding::Windows1251, CsvColumns{0, {2}});
    EXPECT_EQ(Lines(mobile.contacts), Lines(Contacts({{"Склад", "8-916"}})));
    // Without columns the guess takes both phone columns, and the one row gives two contacts in
    // the order of the columns.
    const ImportResult both = source.Read(Encoding::Windows1251);
    EXPECT_EQ(Lines(both.contacts), Lines(Contacts({{"Склад", "3-07-15"}, {"Склад", "8-916"}})));
}

// Line breaks part the fields of the database, so none may stay inside a name. CR, LF, the pair CR
// LF and the byte 1A each turn into one space, which makes the name "a b c d e". The character
// U+200B between 1 and 2 is three bytes in UTF-8 but gives a single '?'.
TEST(ImportTest, ControlCharactersBecomeSpacesAndUnknownCharactersQuestionMarks) {
    // The literals are broken off after \x1A and \x8B because a hex escape takes in every hex
    // digit that follows; joined up, the e and the 2 would become part of the escape.
    const ImportSource source(
        "Name,Phone\r\n\"a\rb\nc\r\nd\x1A"
        "e\",1\xE2\x80\x8B"
        "2\r\n",
        QStringLiteral("a.csv"));
    const ImportResult result = source.Read(Encoding::Utf8);
    EXPECT_EQ(Lines(result.contacts), Lines(Contacts({{"a b c d e", "1?2"}})));
    // Only the unknown character counts as replaced; control characters turned into spaces do not.
    EXPECT_EQ(result.replaced, 1u);
}

struct BrokenCase {
    const char* what;
    const char* fileName;
    // A std::string, since some cases hold NUL bytes. Those are built with an explicit length, 16
    // and 6, as the plain literal would end at its first NUL.
    std::string bytes;
    const char* message;
};

TEST(ImportTest, BadInputIsRefusedWithTheLine) {
    const std::vector<BrokenCase> cases = {
        {"a picture", "photo.csv", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
         "Строка 3: файл не текстовый. Импортировать можно таблицу CSV, файл vCard или базу "
         "данных."},
        {"control bytes without a NUL", "x.csv", "a\x01\x02\x03\x04\x05\x06\x07\x08",
         "Строка 1: файл не текстовый. Импортировать можно таблицу CSV, файл vCard или базу "
         "данных."},
        {"UTF-16", "unicode.txt", std::string("\xFF\xFEN\0a\0", 6),
         "Строка 1: файл записан в кодировке UTF-16. Сохраните его в UTF-8 или Windows-1251."},
        {"a CSV of empty fields", "empty.csv", ";;\r\n;;\r\n",
         "Строка 1: в таблице нет ни одной строки с контактами."},
        {"an empty CSV", "empty.csv", "", "Строка 1: в таблице нет ни одной строки с контактами."},
        {"headings and no rows", "head.csv", "Имя;Телефон\r\n",
         "Строка 1: в таблице нет ни одной строки с контактами."},
        {"headings over empty columns", "head.csv", "Email;Имя;Телефон\r\na@b;;\r\n",
         "Строка 2: в выбранных столбцах нет ни имён, ни номеров телефонов."},
        {"a quote never closed", "q.csv", "Имя,Телефон\r\nА,1\r\n\"Б,2\r\nВ,3\r\n",
         "Строка 3: кавычка, открытая в этой строке, не закрыта до конца файла."},
        {"a truncated vCard", "cut.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:"
         "Б\r\nTE",
         "Строка 5: карточка vCard, начатая в этой строке, не закончена: нет END:VCARD."},
        {"a card begun inside a card", "two.vcf",
         "BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n",
         "Строка 1: карточка vCard, начатая в этой строке, не закончена: нет END:VCARD."},
        {"text outside the cards", "x.vcf", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nhello\r\n",
         "Строка 4: здесь должна начинаться карточка vCard (BEGIN:VCARD)."},
        {"a .vcf without cards", "x.vcf", "\r\n\r\n",
         "Строка 1: в файле нет ни одной карточки vCard."},
        {"an unknown charset", "x.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-NONE:a\r\nEND:VCARD\r\n",
         "Строка 3: кодировка «X-NONE» не поддерживается."},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The constructor and Read share the try block, so a file may be refused by either of
            // them.
            const ImportSource source(c.bytes, QString::fromUtf8(c.fileName));
            source.Read(source.detectedEncoding());
            // ADD_FAILURE notes the failure and lets the loop go on; FAIL would leave the test and
            // hide the cases after this one.
            ADD_FAILURE() << "no error";
        } catch (const ImportError& error) {
            // The whole text is compared, line number included, so a change of wording must be
            // made in the table too.
            EXPECT_EQ(error.message().toStdString(), c.message);
        }
    }
}

}  // namespace
}  // namespace interchange

namespace interchange {
namespace {

// Damaged copies of the fixtures, and of files of random bytes: each one
// is read or refused with an ImportError, and what is read holds no byte
// that would break a record of the database.
TEST(ImportTest, DamagedFilesAreReadOrRefusedNeverMisread) {
    // The fixed seed makes a failing round come back on every run. The numbers are cut down with %
    // rather than by a standard distribution, whose results may differ between libraries. Adding a
    // fixture changes which damage is drawn, since seeds are picked modulo their number.
    std::mt19937 random(20261222);
    // Mostly characters with a meaning in the formats: quotes, separators, line ends and the marks
    // of vCard properties and escapes. D0 begins a two-byte UTF-8 character and C0 is never valid
    // there, so both upset the encoding. As a list of characters the array has no extra NUL at its
    // end, and sizeof gives exactly the number of choices.
    const char alphabet[] = {'"',  ',', ';', '\t', '\r',   '\n',   ':',    '=',
                             '\\', ' ', 'A', '1',  '\xD0', '\xC0', '\x1A', '\0'};
    std::vector<std::pair<std::string, QString>> seeds;
    for (const FixtureCase& c : Fixtures())
        seeds.emplace_back(c.bytes, QString::fromUtf8(c.fileName));
    // An empty start for files made of random bytes alone. Only insertions have an effect until
    // there is a byte to erase or overwrite.
    seeds.emplace_back(std::string(), QStringLiteral("random.csv"));
    for (int round = 0; round < 3000; ++round) {
        const auto& seed = seeds[random() % seeds.size()];
        // A fresh copy for each round: damage does not pile up, and a file differs from its
        // fixture by six edits at most.
        std::string bytes = seed.first;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which lets an insertion append. Erasing and
            // overwriting need an existing byte, so they test for it and otherwise leave the file
            // as it is.
            const std::size_t at = bytes.empty() ? 0 : random() % (bytes.size() + 1);
            const char c = alphabet[random() % sizeof alphabet];
            switch (random() % 3) {
                case 0:
                    bytes.insert(at, 1, c);
                    break;
                case 1:
                    // Takes out one to eight bytes; erase stops at the end of the string when
                    // fewer remain.
                    if (at < bytes.size()) bytes.erase(at, 1 + random() % 8);
                    break;
                default:
                    if (at < bytes.size()) bytes[at] = c;
            }
        }
        try {
            const ImportSource source(bytes, seed.second);
            // Both encodings are tried whatever was detected, as a caller may choose the wrong
            // one. A refusal in UTF-8 ends the round before Windows-1251 is read.
            for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1251}) {
                const ImportResult result = source.Read(encoding);
                for (std::size_t i = 0; i < result.contacts.size(); ++i) {
                    // Name and phone are checked alike for CR, LF and 1A. The ASSERT ends the test
                    // at the first bad field and prints the damaged bytes, from which the case can
                    // be rebuilt.
                    for (const std::string_view field :
                         {result.contacts.name(i), result.contacts.phone(i)})
                        ASSERT_EQ(field.find_first_of(std::string_view("\r\n\x1A", 3)),
                                  std::string_view::npos)
                            << testing::PrintToString(bytes);
                }
            }
        } catch (const ImportError& error) {
            // Being refused is a good outcome as long as there is a message to show. Only
            // ImportError is caught, so an exception of another type fails the test.
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

}  // namespace
}  // namespace interchange
