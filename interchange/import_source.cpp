#include "interchange/import_source.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>

#include "database/format/record_parser.h"
#include "interchange/csv_reader.h"
#include "interchange/formula_guard.h"
#include "interchange/import_error.h"
#include "interchange/vcard_reader.h"

namespace interchange {
namespace {

// Bytes looked at for control characters: a binary file shows itself early.
constexpr std::size_t kSniffBytes = 4096;

// The sample the columns are guessed from: this many records, or the
// records that start within this many bytes.
constexpr std::size_t kLayoutRecords = 1000;
constexpr std::size_t kLayoutBytes = 1 << 20;

// Rows or cards between two reports of the progress.
constexpr std::size_t kProgressRows = 4096;

int LineOf(std::string_view bytes, std::size_t offset) {
    return 1 + static_cast<int>(std::count(
                   bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Control bytes that text files do not hold; TAB, LF, CR, form feed, ESC
// and the old end-of-file mark 26 they may.
bool IsBinaryControl(unsigned char b) {
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 26 && b != 27;
}

void RefuseBinary(std::string_view bytes) {
    const QString notText = QStringLiteral(
        "файл не текстовый. Импортировать можно таблицу CSV, файл vCard или базу данных.");
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        throw ImportError(1, QStringLiteral("файл записан в кодировке UTF-16. Сохраните его в "
                                            "UTF-8 или Windows-1251."));
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) throw ImportError(LineOf(bytes, nul), notText);
    const std::string_view head = bytes.substr(0, kSniffBytes);
    std::size_t controls = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (!IsBinaryControl(static_cast<unsigned char>(head[i]))) continue;
        if (controls++ == 0) first = i;
    }
    // A stray control byte is no reason to refuse a file; many are.
    if (controls * 32 > head.size() && controls > 4)
        throw ImportError(LineOf(bytes, first), notText);
}

Format FormatOf(std::string_view bytes, const QString& fileName) {
    if (LooksLikeVCard(bytes)) return Format::VCard;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"vcf" || suffix == u"vcard") return Format::VCard;
    if (suffix == u"dat") return Format::Database;
    return Format::Csv;
}

// The cell, without the apostrophe an export puts before a formula.
QString Field(const CsvRow& row, int column, Encoding encoding) {
    return column >= 0 ? UnguardedCell(FieldText(row, static_cast<std::size_t>(column), encoding))
                       : QString();
}

// The name's parts joined, or else the name column's field.
QString NameOf(const CsvRow& row, const CsvColumns& columns, Encoding encoding) {
    QStringList words;
    for (int c : columns.nameParts) {
        const QString word = Field(row, c, encoding).trimmed();
        if (!word.isEmpty()) words.push_back(word);
    }
    return words.isEmpty() ? Field(row, columns.name, encoding) : words.join(u' ');
}

}  // namespace

QString FormatName(Format format) {
    switch (format) {
        case Format::Csv:
            return QStringLiteral("таблица CSV");
        case Format::VCard:
            return QStringLiteral("vCard");
        case Format::Database:
            return QStringLiteral("база данных справочника");
    }
    return {};
}

ImportSource::ImportSource(std::string bytes, const QString& fileName) : bytes_(std::move(bytes)) {
    RefuseBinary(bytes_);
    format_ = FormatOf(bytes_, fileName);
    // A database is Windows-1251 by definition.
    detected_ = format_ == Format::Database ? Encoding::Windows1251 : DetectEncoding(bytes_);
}

QChar ImportSource::separator(Encoding) const {
    // The separators are ASCII, the same bytes in either encoding.
    return QChar(static_cast<char16_t>(DetectSeparator(bytes_)));
}

// The columns guessed from the first records, not the whole file: a few
// hundred rows show the columns as well as a million would, and a large
// file then costs no more than a small one. A quote left open or a record
// too long there is reported here already.
CsvLayout ImportSource::SampleLayout(Encoding encoding) const {
    CsvReader reader(bytes_, DetectSeparator(bytes_), encoding);
    std::vector<CsvRecord> sample;
    CsvRow row;
    while (sample.size() < kLayoutRecords && reader.position() < kLayoutBytes && reader.Next(row))
        if (!row.emptyLine()) sample.push_back(Decoded(row, encoding));
    return GuessLayout(sample);
}

CsvLayout ImportSource::Layout(Encoding encoding) const {
    CsvLayout layout = SampleLayout(encoding);
    // Every column of the file may be chosen, also one the sample left empty.
    CsvReader reader(bytes_, DetectSeparator(bytes_), encoding);
    CsvRow row;
    // A pass over the whole file: it may be stopped as the reading may.
    std::size_t rows = 0;
    while (reader.Next(row)) {
        if (++rows % kProgressRows == 0) Report(0);
        if (!IsBlank(row, encoding))
            layout.columnCount = std::max(layout.columnCount, static_cast<int>(row.size()));
    }
    for (int c = static_cast<int>(layout.headings.size()); c < layout.columnCount; ++c)
        layout.headings.push_back(QStringLiteral("Столбец %1").arg(c + 1));
    return layout;
}

ImportResult ImportSource::Read(Encoding encoding, const std::optional<CsvColumns>& columns) const {
    switch (format_) {
        case Format::Csv:
            return ReadCsv(encoding, columns);
        case Format::VCard: {
            ImportResult result;
            std::size_t cards = 0;
            ReadVCards(bytes_, encoding, [&](const ImportedEntry& entry) {
                AddEntry(result, entry);
                if (++cards % kProgressRows == 0) Report(0);
            });
            return result;
        }
        case Format::Database: {
            // The database's bytes go in as they are; a record of two empty
            // lines holds nothing.
            ImportResult result;
            const db::ContactList all = db::ParseDatabaseBytes(bytes_);
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all.name(i).empty() && all.phone(i).empty())
                    ++result.skipped;
                else
                    result.contacts.push_back(all.name(i), all.phone(i));
            }
            return result;
        }
    }
    return {};
}

ImportResult ImportSource::ReadCsv(Encoding encoding,
                                   const std::optional<CsvColumns>& columns) const {
    const CsvLayout layout = SampleLayout(encoding);
    const CsvColumns chosen = columns.value_or(layout.guess);

    // One pass, one row at a time; only the chosen columns are decoded.
    // A row of empty cells, as a spreadsheet writes an empty row, counts
    // as skipped; an empty line is no row at all.
    CsvReader reader(bytes_, DetectSeparator(bytes_), encoding);
    CsvRow row;
    ImportResult result;
    bool headerToSkip = layout.header;
    int firstRowLine = 0;
    bool anyValue = false;
    std::size_t rows = 0;
    while (reader.Next(row)) {
        if (++rows % kProgressRows == 0) Report(reader.position());
        if (row.emptyLine()) continue;
        if (IsBlank(row, encoding)) {
            ++result.skipped;
            continue;
        }
        if (headerToSkip) {
            headerToSkip = false;
            continue;
        }
        if (firstRowLine == 0)
            firstRowLine = static_cast<int>(std::min<std::int64_t>(row.line(), INT_MAX));
        ImportedEntry entry{NameOf(row, chosen, encoding), {}};
        // Google Contacts writes a person's numbers of one kind into one
        // cell, " ::: " between them.
        for (int c : chosen.phones) {
            const QString cell = Field(row, c, encoding);
            if (!cell.isEmpty()) anyValue = true;
            entry.phones += cell.split(QStringLiteral(" ::: "));
        }
        if (!entry.name.trimmed().isEmpty()) anyValue = true;
        AddEntry(result, entry);
    }
    if (firstRowLine == 0)
        throw ImportError(1, QStringLiteral("в таблице нет ни одной строки с контактами."));
    if (!anyValue) {
        throw ImportError(
            firstRowLine,
            QStringLiteral("в выбранных столбцах нет ни имён, ни номеров телефонов."));
    }
    return result;
}

}  // namespace interchange
