// Exported, then imported into an empty database: the same contacts, for
// every format and encoding; and the exported bytes themselves.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "database/platform/io_error.h"
#include "database/store/database_io.h"
#include "interchange/contact_export.h"
#include "interchange/exchange_file.h"
#include "interchange/import_source.h"
#include "settings/file_name_bytes.h"
#include "tests/database/rewrite_database.h"
#include "tests/interchange/interchange_test_support.h"

namespace interchange {
namespace {

using test::Contacts;
using test::Cp1251;
using test::Lines;

// Names and numbers that need quoting, escaping or folding, every letter
// of the code page's Cyrillic, and the byte 0x98 that it leaves unassigned.
db::ContactList Tricky() {
    db::ContactList list = Contacts({
        {"Бухгалтерия", "2-31-15"},
        {"Иванов, Иван; зам. \"главного\"", "+7 (495) 123-45-67, доб. 4"},
        {" пробелы по краям ", " 1 "},
        {"Обратная \\ черта", "\\"},
        {"Без телефона", ""},
        {"", "номер без имени"},
        {"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя "
         "ЂЃЉЊЌЋЏђѓљњќћџЎўЈҐЄЇІіґєїјЅѕ №€…‰«»",
         "1"},
        {"Очень длинное название организации, которое не помещается в одну строку карточки vCard "
         "и потому складывается",
         "8 800 000-00-00"},
    });
    // Added as raw bytes, past the UTF-8 conversion in Contacts, since the code page gives 0x98 no
    // character to write there.
    list.push_back(std::string("\x98 tab\there"), "2");
    return list;
}

// The writer is a plain function pointer, so the lambdas in Flavours must capture nothing.
struct Flavour {
    const char* what;
    std::string (*write)(const db::ContactList&);
    const char* fileName;
};

const std::vector<Flavour>& Flavours() {
    static const std::vector<Flavour> flavours = {
        {"CSV UTF-8", [](const db::ContactList& c) { return CsvBytes(c, CsvFlavour::Utf8Comma); },
         "out.csv"},
        {"CSV Windows-1251",
         [](const db::ContactList& c) { return CsvBytes(c, CsvFlavour::Windows1251Semicolon); },
         "out.csv"},
        {"vCard 3.0", [](const db::ContactList& c) { return VCardBytes(c); }, "out.vcf"},
    };
    return flavours;
}

TEST(RoundTripTest, ExportThenImportIntoAnEmptyDatabaseGivesTheSameContacts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = settings::FileNameBytes(dir.filePath(QStringLiteral("base.dat")));
    for (const Flavour& f : Flavours()) {
        SCOPED_TRACE(f.what);
        const std::string path =
            settings::FileNameBytes(dir.filePath(QString::fromUtf8(f.fileName)));
        WriteExportFile(path, f.write(Tricky()));
        // Read back from disk, so the writing is tested along with the format. The importer is not
        // told the flavour: both CSV flavours share one file name, so their encoding has to be
        // found from the bytes.
        const ImportSource source(ReadWholeFile(path), QString::fromUtf8(f.fileName));
        const ImportResult result = source.Read(source.detectedEncoding());
        EXPECT_EQ(result.replaced, 0u);
        // Nothing may be dropped, though one contact has no number and another no name.
        EXPECT_EQ(result.skipped, 0u);
        db::CreateEmptyDatabase(base);
        db::RewriteDatabase(base, result.contacts);
        // Lines keeps the order of the list, so contacts that come back rearranged fail as well.
        EXPECT_EQ(Lines(db::ReadAllContacts(base)), Lines(Tricky()));
    }
}

TEST(RoundTripTest, ADatabaseImportsAsItIs) {
    QTemporaryDir dir;
    const std::string path = settings::FileNameBytes(dir.filePath(QStringLiteral("a.dat")));
    db::RewriteDatabase(path, Tricky());
    const ImportSource source(ReadWholeFile(path), QStringLiteral("a.dat"));
    EXPECT_EQ(Lines(source.Read(source.detectedEncoding()).contacts), Lines(Tricky()));
}

TEST(ExportTest, WritesTheFormsOtherProgramsRead) {
    // The comma in the second name sets the forms apart: quoted where the comma separates, bare
    // where the semicolon does, escaped with a backslash in the vCard.
    const db::ContactList two = Contacts({{"Склад", "3-07-15"}, {"Иванов, Иван", "1"}});
    EXPECT_EQ(CsvBytes(two, CsvFlavour::Utf8Comma),
              "\xEF\xBB\xBF"
              "Название,Телефон\r\nСклад,3-07-15\r\n\"Иванов, Иван\",1\r\n");
    EXPECT_EQ(CsvBytes(two, CsvFlavour::Windows1251Semicolon),
              Cp1251("Название;Телефон\r\nСклад;3-07-15\r\nИванов, Иван;1\r\n"));
    EXPECT_EQ(
        VCardBytes(two),
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Склад\r\nN:Склад;;;;\r\nTEL:3-07-15\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иванов\\, Иван\r\nN:Иванов\\, Иван;;;;\r\nTEL:1\r\n"
        "END:VCARD\r\n");
}

TEST(ExportTest, FoldsLongVCardLinesAtCharacterBoundaries) {
    // 200 bytes in UTF-8, two for each letter, so FN and N both exceed 75 bytes and must be
    // folded.
    const std::string name(QString(100, QChar(u'Ж')).toUtf8().constData());
    const std::string card = VCardBytes(Contacts({{name.c_str(), ""}}));
    std::size_t start = 0;
    int lines = 0;
    while (start < card.size()) {
        const std::size_t end = card.find("\r\n", start);
        // The last line must end in CR LF too. The assert also keeps the loop finite: npos + 2
        // wraps round to 1, and the scan would begin again.
        ASSERT_NE(end, std::string::npos);
        // Counted in bytes, with the leading space of a continuation line but without the CR LF.
        EXPECT_LE(end - start, 75u);
        // A continuation line starts with its space, then a whole character.
        if (card[start] == ' ') {
            // Ж is D0 96. Masked with 0xC0, the first byte gives 0xC0 and passes, while 96 gives
            // 0x80 and shows a letter cut in two.
            EXPECT_NE(static_cast<unsigned char>(card[start + 1]) & 0xC0, 0x80);
        }
        start = end + 2;
        ++lines;
    }
    // Unfolded, the card would have at most six lines: BEGIN, VERSION, FN, N, TEL and END.
    EXPECT_GT(lines, 6);
}

TEST(ExportTest, AFailedWriteLeavesTheTargetWhole) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("old.csv"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    // Closing flushes the buffered text, so "old" is on disk before the export is tried.
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner));
    EXPECT_THROW(WriteExportFile(settings::FileNameBytes(target), "new"), db::IoError);
    EXPECT_EQ(ReadWholeFile(settings::FileNameBytes(target)), "old");
    // The directory "no" does not exist in the fresh temporary directory, and this failure has to
    // arrive as the same exception type as the read-only target.
    EXPECT_THROW(
        WriteExportFile(settings::FileNameBytes(dir.filePath(QStringLiteral("no/x.csv"))), "x"),
        db::IoError);
}

}  // namespace
}  // namespace interchange
