#include "interchange/csv_reader.h"

#include <algorithm>
#include <climits>
#include <map>

#include "interchange/import_error.h"

namespace interchange {
namespace {

// Records looked at to find the separator: enough to see a pattern, few
// enough that a large file is not read once per candidate.
constexpr int kSampleRecords = 50;
// And bytes: a file of blank lines is not read through three times.
constexpr std::size_t kSampleBytes = 1 << 20;

int LineNumber(std::int64_t line) {
    return static_cast<int>(std::min<std::int64_t>(line, INT_MAX));
}

std::string_view WithoutBom(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8 && HasUtf8Bom(bytes)) bytes.remove_prefix(3);
    return bytes;
}

[[noreturn]] void Refuse(CsvStatus status, std::int64_t line) {
    const int kib = static_cast<int>(kCsvCellLimit / 1024);
    switch (status) {
        case CsvStatus::QuoteNotClosed:
            throw ImportError(LineNumber(line),
                              QStringLiteral("кавычка, открытая в этой строке, не закрыта до "
                                             "конца файла."));
        case CsvStatus::CellTooLong:
            throw ImportError(LineNumber(line),
                              QStringLiteral("ячейка длиннее %1 КБ. В таблице контактов таких "
                                             "не бывает: файл повреждён или это не таблица "
                                             "контактов.")
                                  .arg(kib));
        default:
            throw ImportError(LineNumber(line),
                              QStringLiteral("строка таблицы длиннее %1 КБ. В таблице контактов "
                                             "таких не бывает: файл повреждён или это не "
                                             "таблица контактов.")
                                  .arg(static_cast<int>(kCsvRecordLimit / 1024)));
    }
}

bool AsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool CsvRecord::blank() const {
    return std::all_of(fields.begin(), fields.end(),
                       [](const QString& field) { return field.trimmed().isEmpty(); });
}

CsvReader::CsvReader(std::string_view bytes, char separator, Encoding encoding)
    : stream_(WithoutBom(bytes, encoding), separator, CsvStream::EmptyLines::Skip) {}

bool CsvReader::Next(CsvRow& row) {
    const CsvStatus status = stream_.Next(row);
    if (status == CsvStatus::Row) return true;
    if (status == CsvStatus::End) return false;
    Refuse(status, stream_.errorLine());
}

QString FieldText(const CsvRow& row, std::size_t column, Encoding encoding) {
    const std::string_view bytes = row.field(column);
    return bytes.empty() ? QString() : DecodePart(bytes, encoding);
}

CsvRecord Decoded(const CsvRow& row, Encoding encoding) {
    CsvRecord record;
    record.line = LineNumber(row.line());
    record.fields.reserve(static_cast<qsizetype>(row.size()));
    for (std::size_t i = 0; i < row.size(); ++i)
        record.fields.push_back(FieldText(row, i, encoding));
    return record;
}

bool IsBlank(const CsvRow& row, Encoding encoding) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::string_view bytes = row.field(i);
        if (std::all_of(bytes.begin(), bytes.end(), AsciiSpace)) continue;
        const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // A no-break space, in either encoding, is blank too.
        if (ascii || !FieldText(row, i, encoding).trimmed().isEmpty()) return false;
    }
    return true;
}

std::vector<CsvRecord> ReadCsv(const QString& text, QChar separator) {
    const std::string bytes = Utf8Bytes(text);
    std::vector<CsvRecord> records;
    CsvStream stream(bytes, static_cast<char>(separator.unicode()));
    CsvRow row;
    for (;;) {
        const CsvStatus status = stream.Next(row);
        if (status == CsvStatus::End) break;
        if (status != CsvStatus::Row) Refuse(status, stream.errorLine());
        records.push_back(Decoded(row, Encoding::Utf8));
    }
    return records;
}

char DetectSeparator(std::string_view bytes) {
    if (HasUtf8Bom(bytes)) bytes.remove_prefix(3);
    // An empty line says nothing, however many there are before the text.
    const auto text =
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return c != '\r' && c != '\n'; });
    bytes.remove_prefix(static_cast<std::size_t>(text - bytes.begin()));
    struct Score {
        int agreeing = 0;  // records with the most common field count
        std::size_t fields = 0;
    };
    char best = ',';
    Score bestScore;
    // On a tie the rarer character in text wins: a name may hold a comma.
    for (const char candidate : {'\t', ';', ','}) {
        std::map<std::size_t, int> counts;
        CsvStream stream(bytes, candidate, CsvStream::EmptyLines::Skip);
        CsvRow row;
        int seen = 0;
        // A bad record is reported when the file is read with the separator
        // chosen.
        while (seen < kSampleRecords && stream.position() < kSampleBytes &&
               stream.Next(row) == CsvStatus::Row) {
            // A line of separators says something, unlike an empty one.
            ++counts[row.size()];
            ++seen;
        }
        Score score;
        for (const auto& [fields, records] : counts) {
            if (fields < 2) continue;
            if (records > score.agreeing || (records == score.agreeing && fields > score.fields))
                score = {records, fields};
        }
        if (score.agreeing > bestScore.agreeing ||
            (score.agreeing == bestScore.agreeing && score.fields > bestScore.fields)) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

QChar DetectSeparator(const QString& text) {
    return QChar(static_cast<char16_t>(DetectSeparator(Utf8Bytes(text))));
}

}  // namespace interchange
