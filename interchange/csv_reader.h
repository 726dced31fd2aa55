// Records of comma-separated text as spreadsheets and contact programs
// write it, as Qt text: the bytes are split by CsvStream and the fields
// decoded in the file's encoding. Errors become ImportError with the line.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "interchange/csv_stream.h"
#include "interchange/text_encoding.h"

namespace interchange {

struct CsvRecord {
    int line = 0;  // the line the record starts on, from 1
    QStringList fields;

    // An empty line, or a line of empty fields only.
    bool blank() const;
};

// The records of a file's bytes, one at a time, empty lines passed over. A
// UTF-8 byte-order mark at the start is no part of the first field.
class CsvReader {
public:
    // The bytes must outlive the reader.
    CsvReader(std::string_view bytes, char separator, Encoding encoding);

    // The next row's bytes, false at the end. Throws ImportError naming the
    // line for a quote left open at the end or a cell or record above the
    // limits.
    bool Next(CsvRow& row);
    // The bytes read so far.
    std::size_t position() const { return stream_.position(); }

private:
    CsvStream stream_;
};

// The row's fields decoded.
CsvRecord Decoded(const CsvRow& row, Encoding encoding);

// One field decoded.
QString FieldText(const CsvRow& row, std::size_t column, Encoding encoding);

// Whether the row holds only empty or blank fields (also an empty line).
bool IsBlank(const CsvRow& row, Encoding encoding);

// Every record of the text (taken as UTF-8).
std::vector<CsvRecord> ReadCsv(const QString& text, QChar separator);

// The separator among ',', ';' and TAB that splits the first records into
// the same number of fields, more than one: the one that does so for most
// of them, then the one that gives more fields, then TAB before ';' before
// ','. ',' when none splits.
char DetectSeparator(std::string_view bytes);
QChar DetectSeparator(const QString& text);

}  // namespace interchange
