#include "interchange/csv_reader.h"

#include <algorithm>
#include <map>
#include <vector>

#include "interchange/import_error.h"

namespace interchange {
namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kCr = u'\r';
constexpr QChar kLf = u'\n';

// Records looked at to find the separator: enough to see a pattern, few
// enough that a large file is not read once per candidate.
constexpr int kSampleRecords = 50;

bool IsLineEnd(QChar c) {
    return c == kCr || c == kLf;
}

}  // namespace

bool CsvRecord::blank() const {
    return std::all_of(fields.begin(), fields.end(),
                       [](const QString& field) { return field.trimmed().isEmpty(); });
}

CsvReader::CsvReader(const QString& text, QChar separator) : text_(text), separator_(separator) {}

// After the opening quote: up to the closing one, a doubled quote read as
// one. Line breaks inside belong to the field.
QString CsvReader::QuotedField(int openedOn) {
    QString field;
    for (;;) {
        if (pos_ >= text_.size())
            throw ImportError(openedOn,
                              QStringLiteral("кавычка, открытая в этой строке, не закрыта до "
                                             "конца файла."));
        const QChar c = text_.at(pos_++);
        if (c == kQuote) {
            if (pos_ < text_.size() && text_.at(pos_) == kQuote) {
                field += kQuote;
                ++pos_;
                continue;
            }
            return field;
        }
        if (c == kCr && pos_ < text_.size() && text_.at(pos_) == kLf) {
            field += kCr;
            field += kLf;
            ++pos_;
            ++line_;
            continue;
        }
        if (IsLineEnd(c)) ++line_;
        field += c;
    }
}

std::optional<CsvRecord> CsvReader::Next() {
    if (pos_ >= text_.size()) return std::nullopt;
    CsvRecord record;
    record.line = line_;
    QString field;
    for (;;) {
        if (pos_ >= text_.size()) {
            record.fields.push_back(field);
            return record;
        }
        const QChar c = text_.at(pos_);
        if (c == kQuote && field.isEmpty()) {
            ++pos_;
            // What follows the closing quote up to the separator is kept,
            // as spreadsheets do with such a field.
            field += QuotedField(line_);
            continue;
        }
        ++pos_;
        if (c == separator_) {
            record.fields.push_back(field);
            field.clear();
            continue;
        }
        if (IsLineEnd(c)) {
            if (c == kCr && pos_ < text_.size() && text_.at(pos_) == kLf) ++pos_;
            ++line_;
            record.fields.push_back(field);
            return record;
        }
        field += c;
    }
}

std::vector<CsvRecord> ReadCsv(const QString& text, QChar separator) {
    std::vector<CsvRecord> records;
    CsvReader reader(text, separator);
    while (std::optional<CsvRecord> record = reader.Next()) records.push_back(std::move(*record));
    return records;
}

QChar DetectSeparator(const QString& text) {
    struct Score {
        int agreeing = 0;  // records with the most common field count
        qsizetype fields = 0;
    };
    QChar best = u',';
    Score bestScore;
    // On a tie the rarer character in text wins: a name may hold a comma.
    for (const QChar candidate : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
        std::map<qsizetype, int> counts;
        try {
            CsvReader reader(text, candidate);
            int seen = 0;
            while (seen < kSampleRecords) {
                const std::optional<CsvRecord> record = reader.Next();
                if (!record) break;
                // An empty line says nothing; a line of separators does.
                if (record->fields.size() == 1 && record->fields.front().isEmpty()) continue;
                ++counts[record->fields.size()];
                ++seen;
            }
        } catch (const ImportError&) {
            // Reported when the file is read with the separator chosen.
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

}  // namespace interchange
