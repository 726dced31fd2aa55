#include "interchange/import_source.h"

#include <QFileInfo>
#include <algorithm>

#include "database/record_parser.h"
#include "interchange/csv_reader.h"
#include "interchange/import_error.h"
#include "interchange/vcard_reader.h"

namespace interchange {
namespace {

// Bytes looked at for control characters: a binary file shows itself early.
constexpr std::size_t kSniffBytes = 4096;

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

QString Field(const CsvRecord& record, int column) {
    return column >= 0 && column < record.fields.size() ? record.fields.at(column) : QString();
}

// The name's parts joined, or else the name column's field.
QString NameOf(const CsvRecord& record, const CsvColumns& columns) {
    QStringList words;
    for (int c : columns.nameParts) {
        const QString word = Field(record, c).trimmed();
        if (!word.isEmpty()) words.push_back(word);
    }
    return words.isEmpty() ? Field(record, columns.name) : words.join(u' ');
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

QChar ImportSource::separator(Encoding encoding) const {
    return DetectSeparator(Decode(bytes_, encoding));
}

CsvLayout ImportSource::Layout(Encoding encoding) const {
    const QString text = Decode(bytes_, encoding);
    return GuessLayout(interchange::ReadCsv(text, DetectSeparator(text)));
}

ImportResult ImportSource::Read(Encoding encoding, const std::optional<CsvColumns>& columns) const {
    switch (format_) {
        case Format::Csv:
            return ReadCsv(encoding, columns);
        case Format::VCard: {
            ImportResult result;
            for (const ImportedEntry& entry : ReadVCards(bytes_, encoding)) AddEntry(result, entry);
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
    const QString text = Decode(bytes_, encoding);
    const std::vector<CsvRecord> records = interchange::ReadCsv(text, DetectSeparator(text));
    const CsvLayout layout = GuessLayout(records);
    const CsvColumns chosen = columns.value_or(layout.guess);

    // A row of empty cells, as a spreadsheet writes an empty row, counts
    // as skipped; an empty line is no row at all.
    std::vector<const CsvRecord*> rows;
    std::size_t emptyRows = 0;
    for (const CsvRecord& record : records) {
        if (!record.blank())
            rows.push_back(&record);
        else if (record.fields.size() > 1 || !record.fields.front().isEmpty())
            ++emptyRows;
    }
    if (layout.header && !rows.empty()) rows.erase(rows.begin());
    if (rows.empty()) {
        throw ImportError(records.empty() ? 1 : records.front().line,
                          QStringLiteral("в таблице нет ни одной строки с контактами."));
    }
    const bool anyValue = std::any_of(rows.begin(), rows.end(), [&](const CsvRecord* row) {
        if (!NameOf(*row, chosen).trimmed().isEmpty()) return true;
        return std::any_of(chosen.phones.begin(), chosen.phones.end(),
                           [&](int c) { return !Field(*row, c).isEmpty(); });
    });
    if (!anyValue) {
        throw ImportError(
            rows.front()->line,
            QStringLiteral("в выбранных столбцах нет ни имён, ни номеров телефонов."));
    }

    ImportResult result;
    result.skipped = emptyRows;
    for (const CsvRecord* row : rows) {
        ImportedEntry entry{NameOf(*row, chosen), {}};
        // Google Contacts writes a person's numbers of one kind into one
        // cell, " ::: " between them.
        for (int c : chosen.phones) entry.phones += Field(*row, c).split(QStringLiteral(" ::: "));
        AddEntry(result, entry);
    }
    return result;
}

}  // namespace interchange
