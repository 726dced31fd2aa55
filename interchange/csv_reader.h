// Records of comma-separated text as spreadsheets and contact programs
// write it (RFC 4180, read leniently): fields split by one separator
// character; a field in double quotes may hold separators, line breaks and
// doubled quotes standing for one; a line ends in CR LF, LF or CR alone.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace interchange {

struct CsvRecord {
    int line = 0;  // the line the record starts on, from 1
    QStringList fields;

    // An empty line, or a line of empty fields only.
    bool blank() const;
};

class CsvReader {
public:
    // The text must outlive the reader.
    CsvReader(const QString& text, QChar separator);

    // The next record, nothing at the end of the text. A quote left open at
    // the end throws ImportError naming the line it was opened on.
    std::optional<CsvRecord> Next();

private:
    QString QuotedField(int openedOn);

    const QString& text_;
    QChar separator_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

// Every record of the text.
std::vector<CsvRecord> ReadCsv(const QString& text, QChar separator);

// The separator among ',', ';' and TAB that splits the first records into
// the same number of fields, more than one: the one that does so for most
// of them, then the one that gives more fields, then TAB before ';' before
// ','. ',' when none splits.
QChar DetectSeparator(const QString& text);

}  // namespace interchange
