// Cells a spreadsheet would run as formulas go out behind an apostrophe,
// phone numbers stay readable, and import takes back exactly what the
// database held.
#include "interchange/formula_guard.h"

#include <gtest/gtest.h>

#include <vector>

#include "interchange/contact_export.h"
#include "interchange/import_source.h"
#include "tests/interchange/interchange_test_support.h"

namespace interchange {
namespace {

using test::Contacts;
using test::Cp1251;
using test::Lines;

// Pairs the text of a cell with what an export must write for it, and sends the same table through
// two tests. The first calls GuardedCell and UnguardedCell on single cells; the second goes all
// the way through CsvBytes and ImportSource, so that guarding, quoting and encoding must be undone
// together. A guard is one apostrophe in front, and import takes off one at most.
struct GuardCase {
    const char* cell;
    const char* written;
};

// A cell that already has apostrophes before a formula's first character gets one more: '=x is
// written as ''=x, and taking one off gives '=x again. Without that, import would strip an
// apostrophe that belonged to the cell. A leading plus or minus is left alone while only digits
// and phone punctuation follow. The empty cell must stay the last row, because the test of both
// flavours leaves out the last one.
const std::vector<GuardCase>& GuardCases() {
    static const std::vector<GuardCase> cases = {
        {"=HYPERLINK(\"http://example.org\";\"Click\")",
         "'=HYPERLINK(\"http://example.org\";\"Click\")"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"=1+1", "'=1+1"},
        {"\tпосле табуляции", "'\tпосле табуляции"},
        {"'=уже с апострофом", "''=уже с апострофом"},
        {"''@два апострофа", "'''@два апострофа"},
        {"+7 (495) 123-45-67, доб. 4", "'+7 (495) 123-45-67, доб. 4"},
        {"+7 (495) 123-45-67", "+7 (495) 123-45-67"},
        {"-", "-"},
        {"+7-495-123.45/67", "+7-495-123.45/67"},
        {"'апостроф в начале", "'апостроф в начале"},
        {"Склад = 3", "Склад = 3"},
        {"", ""},
    };
    return cases;
}

TEST(FormulaGuardTest, FormulasGoOutBehindAnApostropheAndComeBackWithout) {
    for (const GuardCase& c : GuardCases()) {
        const QString cell = QString::fromUtf8(c.cell);
        EXPECT_EQ(GuardedCell(cell), QString::fromUtf8(c.written)) << c.cell;
        EXPECT_EQ(UnguardedCell(GuardedCell(cell)), cell) << c.cell;
    }
    // A cell of another program that merely begins with an apostrophe.
    EXPECT_EQ(UnguardedCell(QStringLiteral("'abc")), QStringLiteral("'abc"));
}

TEST(FormulaGuardTest, BothFlavoursQuoteTheGuardedCellAndReadBackByteExact) {
    const db::ContactList formulas =
        Contacts({{"=HYPERLINK(\"http://x\";\"Click\")", "+7 (495) 123-45-67"},
                  {"@SUM(1)", "-"},
                  {"'=x", "=1+1"}});
    // A guarded cell is quoted even where it holds no separator or quote, as '@SUM(1) shows, while
    // the plain phone number and the lone minus stay bare. Quotes inside the cell are doubled as
    // usual.
    EXPECT_EQ(CsvBytes(formulas, CsvFlavour::Windows1251Semicolon),
              Cp1251("Название;Телефон\r\n"
                     "\"'=HYPERLINK(\"\"http://x\"\";\"\"Click\"\")\";+7 (495) 123-45-67\r\n"
                     "\"'@SUM(1)\";-\r\n"
                     "\"''=x\";\"'=1+1\"\r\n"));
    for (const CsvFlavour flavour : {CsvFlavour::Utf8Comma, CsvFlavour::Windows1251Semicolon}) {
        db::ContactList every;
        // Each cell serves as both name and phone, so the guard is tried in both columns.
        for (const GuardCase& c : GuardCases()) every.push_back(Cp1251(c.cell), Cp1251(c.cell));
        const ImportSource source(CsvBytes(every, flavour), QStringLiteral("out.csv"));
        const ImportResult result = source.Read(source.detectedEncoding());
        // The empty one is no contact.
        db::ContactList expected;
        // Copies all rows but the last. Writing i + 1 < size() rather than i < size() - 1 keeps
        // the unsigned arithmetic from wrapping on an empty list.
        for (std::size_t i = 0; i + 1 < every.size(); ++i)
            expected.push_back(every.name(i), every.phone(i));
        EXPECT_EQ(Lines(result.contacts), Lines(expected));
    }
}

}  // namespace
}  // namespace interchange
