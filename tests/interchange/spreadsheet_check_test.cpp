// The exported files as a spreadsheet reads them: LibreOffice Calc,
// headless, opens each CSV flavour with the options a user chooses in its
// import dialog for a phone list (the flavour's encoding and separator,
// both columns "Текст") and the .xlsx as it is, and saves them as flat
// OpenDocument, whose cells are read back here: every name and number a
// text cell holding exactly the database's characters (a guarded formula
// with its apostrophe), Cyrillic intact, no formula, no number, no date.
// Opened with Calc's default options instead, a CSV still runs no formula.
//
// Skipped when LibreOffice (soffice) is not installed; each conversion
// starts Calc once, about a second.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <string>
#include <vector>

#include "database/contact_list.h"
#include "interchange/contact_export.h"
#include "interchange/cp1251_text.h"
#include "interchange/formula_guard.h"
#include "tests/interchange/interchange_test_support.h"
#if PHONEBOOK_XLSX
#include "interchange/xlsx_export.h"
#endif

namespace interchange {
namespace {

using test::Contacts;

// Names and numbers a spreadsheet is tempted to turn into something else.
db::ContactList Tempting() {
    return Contacts({
        {"Бухгалтерия", "+7 (495) 123-45-67"},
        {"=HYPERLINK(\"http://example.org\";\"Click\")", "0123"},
        {"@SUM(1;2)", "84951234567"},
        {"=1+1", "-"},
        {"-2+3", "007"},
        {"+cmd|' /C calc'!A0", "00123456789012345678"},
        {"Иванов, Иван; \"зам.\"", "1/2"},
        {"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя №", "12.03.2024"},
        {"ЂЃЉЊЌЋЏђѓљњќћџЎўЈҐЄЇІіґєїјЅѕ «»…‰€", "1e5"},
        {" пробелы по краям ", "2-31-15"},
        {"'=уже с апострофом", "TRUE"},
        {"Без телефона", ""},
    });
}

struct Cell {
    QString type;  // office:value-type: "string", "float", "date", ...
    bool formula = false;
    QString text;
    QString style = {};  // table:style-name
};

// The text of a text:p, spaces and tabs as Calc writes them.
QString ParagraphText(QXmlStreamReader& xml) {
    QString text;
    while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() != u"p") {
        if (xml.atEnd()) break;
        if (xml.isCharacters()) text += xml.text();
        if (xml.isStartElement() && xml.name() == u"s")
            text +=
                QString(qMax(1, xml.attributes().value(QStringLiteral("text:c")).toInt()), u' ');
        if (xml.isStartElement() && xml.name() == u"tab") text += u'\t';
    }
    return text;
}

// The first two columns of the first sheet's rows, up to the first empty one.
std::vector<std::vector<Cell>> ReadSheet(const QString& fods) {
    QFile file(fods);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    std::vector<std::vector<Cell>> rows;
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"table") break;
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"table") inTable = true;
        if (!inTable) continue;
        if (xml.name() == u"table-row") rows.emplace_back();
        if (xml.name() == u"table-cell" && !rows.empty()) {
            Cell cell;
            cell.type = xml.attributes().value(QStringLiteral("office:value-type")).toString();
            cell.formula = xml.attributes().hasAttribute(QStringLiteral("table:formula"));
            cell.style = xml.attributes().value(QStringLiteral("table:style-name")).toString();
            const int repeated = qMax(
                1, xml.attributes().value(QStringLiteral("table:number-columns-repeated")).toInt());
            while (!(xml.isEndElement() && xml.name() == u"table-cell") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"p") {
                    if (!cell.text.isEmpty()) cell.text += u'\n';
                    cell.text += ParagraphText(xml);
                }
            }
            for (int i = 0; i < repeated && rows.back().size() < 2; ++i)
                rows.back().push_back(cell);
        }
    }
    while (!rows.empty() && std::all_of(rows.back().begin(), rows.back().end(),
                                        [](const Cell& c) { return c.type.isEmpty(); }))
        rows.pop_back();
    return rows;
}

class SpreadsheetCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        soffice_ = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice_.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        ASSERT_TRUE(dir_.isValid());
    }

    QString Write(const QString& name, const std::string& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // Calc opens the file (with the CSV options given, if any) and saves
    // it as flat OpenDocument; the rows of its first sheet.
    std::vector<std::vector<Cell>> OpenInCalc(const QString& path, const QString& csvOptions) {
        QStringList arguments = {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                 QStringLiteral("-env:UserInstallation=file://") +
                                     dir_.filePath(QStringLiteral("profile"))};
        if (!csvOptions.isEmpty()) arguments << QStringLiteral("--infilter=CSV:") + csvOptions;
        const QString out = dir_.filePath(QStringLiteral("out"));
        arguments << QStringLiteral("--convert-to") << QStringLiteral("fods")
                  << QStringLiteral("--outdir") << out << path;
        QProcess calc;
        calc.start(soffice_, arguments);
        EXPECT_TRUE(calc.waitForFinished(120000)) << "Calc did not finish";
        const QString fods = QDir(out).filePath(QFileInfo(path).completeBaseName() + ".fods");
        EXPECT_TRUE(QFile::exists(fods)) << calc.readAllStandardError().toStdString();
        return ReadSheet(fods);
    }

    QString soffice_;
    QTemporaryDir dir_;
};

Cell Text(const QString& text) {
    return {QStringLiteral("string"), false, text};
}

// The rows Calc must show: the heading, then each contact; an empty number
// is an empty cell. `shown` maps a cell to what the file makes of it.
std::vector<std::vector<Cell>> Expected(const db::ContactList& contacts,
                                        QString (*shown)(const QString&)) {
    std::vector<std::vector<Cell>> rows = {
        {Text(QStringLiteral("Название")), Text(QStringLiteral("Телефон"))}};
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const QString phone = FromCp1251(contacts.phone(i));
        rows.push_back({Text(shown(FromCp1251(contacts.name(i)))),
                        phone.isEmpty() ? Cell{} : Text(shown(phone))});
    }
    return rows;
}

QString AsWritten(const QString& cell) {
    return cell;
}

void ExpectRows(const std::vector<std::vector<Cell>>& actual,
                const std::vector<std::vector<Cell>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            const Cell got = c < actual[r].size() ? actual[r][c] : Cell{};
            EXPECT_EQ(got.type.toStdString(), expected[r][c].type.toStdString())
                << "row " << r << " column " << c;
            EXPECT_FALSE(got.formula) << "row " << r << " column " << c;
            EXPECT_EQ(got.text.toStdString(), expected[r][c].text.toStdString())
                << "row " << r << " column " << c;
        }
    }
}

struct CsvCase {
    const char* what;
    CsvFlavour flavour;
    // Separator, text delimiter, character set (76 UTF-8, 34 Windows-1251),
    // first line, then both columns of type 2, "Текст".
    const char* userOptions;
    const char* defaultOptions;
};

TEST_F(SpreadsheetCheckTest, CalcReadsEachCsvFlavourAsTextWithoutFormulas) {
    const std::vector<CsvCase> cases = {
        {"UTF-8 with ','", CsvFlavour::Utf8Comma, "44,34,76,1,1/2/2/2", "44,34,76,1"},
        {"Windows-1251 with ';'", CsvFlavour::Windows1251Semicolon, "59,34,34,1,1/2/2/2",
         "59,34,34,1"},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("phones.csv"), CsvBytes(Tempting(), c.flavour));
        ExpectRows(OpenInCalc(path, QString::fromLatin1(c.userOptions)),
                   Expected(Tempting(), &GuardedCell));
        // Opened as Calc suggests, numbers may become numbers, but nothing
        // is run as a formula.
        for (const std::vector<Cell>& row : OpenInCalc(path, QString::fromLatin1(c.defaultOptions)))
            for (const Cell& cell : row) EXPECT_FALSE(cell.formula) << cell.text.toStdString();
    }
}

#if PHONEBOOK_XLSX
TEST_F(SpreadsheetCheckTest, CalcReadsTheWorkbookAsTextCells) {
    const QString path = Write(QStringLiteral("phones.xlsx"), XlsxBytes(Tempting()));
    const std::vector<std::vector<Cell>> rows = OpenInCalc(path, QString());
    ExpectRows(rows, Expected(Tempting(), &AsWritten));

    // One sheet "Телефоны", a filter on the heading over every row, the
    // heading bold and the contacts not.
    QFile fods(dir_.filePath(QStringLiteral("out/phones.fods")));
    ASSERT_TRUE(fods.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(fods.readAll());
    EXPECT_EQ(xml.count(QStringLiteral("<table:table ")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<table:table table:name=\"Телефоны\"")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("table:target-range-address=\"Телефоны.A1:Телефоны.B%1\" "
                                    "table:display-filter-buttons=\"true\"")
                         .arg(Tempting().size() + 1)));
    const auto bold = [&xml](const QString& style) {
        const qsizetype start =
            xml.indexOf(QStringLiteral("<style:style style:name=\"%1\"").arg(style));
        const qsizetype end = xml.indexOf(QStringLiteral("</style:style>"), start);
        return start >= 0 &&
               xml.mid(start, end - start).contains(QStringLiteral("fo:font-weight=\"bold\""));
    };
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(bold(rows[0][0].style) && bold(rows[0][1].style));
    EXPECT_FALSE(bold(rows[1][0].style) || bold(rows[1][1].style));
}
#endif

}  // namespace
}  // namespace interchange
