// The records of comma-separated bytes, read in one pass without holding
// more than the record at hand (RFC 4180, read leniently): fields split by
// one separator byte; a field in double quotes may hold separators, line
// breaks and doubled quotes standing for one; a line ends in CR LF, LF or
// CR alone. Plain C++ over bytes: the separators, quotes and line ends are
// ASCII, so UTF-8 and Windows-1251 text split alike and a field is decoded
// only when it is wanted.
//
// A file of any size costs the record being read: a record or a cell
// longer than the limits below is refused instead of being grown without
// end, and an empty line or field allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

// Far above any contact's row, far below what would strain memory. A
// record is measured by its fields and one separator after each.
inline constexpr std::size_t kCsvCellLimit = 64 * 1024;
inline constexpr std::size_t kCsvRecordLimit = 64 * 1024;

// One record; the reader reuses its storage for the next one.
class CsvRow {
public:
    std::int64_t line() const { return line_; }  // the line it starts on, from 1
    std::size_t size() const { return ends_.size(); }
    // The field's bytes, quotes undone; empty past the last field.
    std::string_view field(std::size_t i) const;
    // A line with nothing on it, not even a separator.
    bool emptyLine() const { return ends_.size() == 1 && ends_.front() == 0; }

private:
    friend class CsvStream;
    std::int64_t line_ = 0;
    std::string text_;               // the fields one after another
    std::vector<std::size_t> ends_;  // where each field ends in text_
};

enum class CsvStatus {
    Row,             // the row was filled
    End,             // no more records
    QuoteNotClosed,  // a quote opened on errorLine() is open at the end
    CellTooLong,     // a cell starting on errorLine() is above kCsvCellLimit
    RecordTooLong,   // the record starting on errorLine() is above kCsvRecordLimit
};

class CsvStream {
public:
    enum class EmptyLines { Keep, Skip };

    // The bytes must outlive the stream. With EmptyLines::Skip a run of
    // empty lines is passed over in one tight loop rather than given as
    // rows: a file of a billion line ends then reads at the speed of memory.
    CsvStream(std::string_view bytes, char separator, EmptyLines empty = EmptyLines::Keep);

    CsvStatus Next(CsvRow& row);
    std::int64_t errorLine() const { return errorLine_; }
    // The bytes read so far, for a progress bar.
    std::size_t position() const { return pos_; }

private:
    CsvStatus Quoted(CsvRow& row, std::size_t fieldStart);
    static std::size_t RecordSize(const CsvRow& row);
    std::size_t PlainRun(const CsvRow& row, char stop1, char stop2) const;
    CsvStatus Fail(CsvStatus status, std::int64_t line);
    static bool TooLong(const CsvRow& row) { return RecordSize(row) > kCsvRecordLimit; }

    void SkipEmptyLines();

    std::string_view bytes_;
    char separator_;
    EmptyLines empty_;
    std::size_t pos_ = 0;
    std::int64_t line_ = 1;
    std::int64_t errorLine_ = 0;
};

}  // namespace interchange
