#include "interchange/csv_stream.h"

#include <algorithm>

namespace interchange {
namespace {

constexpr char kQuote = '"';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

std::string_view CsvRow::field(std::size_t i) const {
    if (i >= ends_.size()) return {};
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(start, ends_[i] - start);
}

CsvStream::CsvStream(std::string_view bytes, char separator, EmptyLines empty)
    : bytes_(bytes), separator_(separator), empty_(empty) {}

void CsvStream::SkipEmptyLines() {
    const std::size_t size = bytes_.size();
    std::size_t i = pos_;
    std::int64_t line = line_;
    while (i < size) {
        const char c = bytes_[i];
        if (c == kLf) {
            ++line;
        } else if (c == kCr) {
            ++line;
            if (i + 1 < size && bytes_[i + 1] == kLf) ++i;
        } else {
            break;
        }
        ++i;
    }
    pos_ = i;
    line_ = line;
}

// A record's size: its fields and a separator after each, quotes undone.
std::size_t CsvStream::RecordSize(const CsvRow& row) {
    return row.text_.size() + row.ends_.size();
}

// Where the bytes from pos_ on stop being plain: at `stop1`, `stop2`, a line
// end, the end of the bytes, or just past the record's limit.
std::size_t CsvStream::PlainRun(const CsvRow& row, char stop1, char stop2) const {
    const std::size_t room = kCsvRecordLimit + 1 - std::min(RecordSize(row), kCsvRecordLimit);
    const std::size_t end = std::min(bytes_.size(), pos_ + room);
    std::size_t i = pos_;
    while (i < end) {
        const char c = bytes_[i];
        if (c == stop1 || c == stop2 || c == kCr || c == kLf) break;
        ++i;
    }
    return i;
}

CsvStatus CsvStream::Fail(CsvStatus status, std::int64_t line) {
    errorLine_ = line;
    pos_ = bytes_.size();  // nothing is read after an error
    return status;
}

// After the opening quote: up to the closing one, a doubled quote read as
// one. Line breaks inside belong to the field.
CsvStatus CsvStream::Quoted(CsvRow& row, std::size_t fieldStart) {
    const std::int64_t openedOn = line_;
    for (;;) {
        if (pos_ >= bytes_.size()) return Fail(CsvStatus::QuoteNotClosed, openedOn);
        if (row.text_.size() - fieldStart > kCsvCellLimit)
            return Fail(CsvStatus::CellTooLong, openedOn);
        if (TooLong(row)) return Fail(CsvStatus::RecordTooLong, row.line_);
        // A run of plain bytes at once, up to the limit.
        const std::size_t run = PlainRun(row, kQuote, kQuote);
        if (run > pos_) {
            row.text_.append(bytes_.data() + pos_, run - pos_);
            pos_ = run;
            continue;
        }
        const char c = bytes_[pos_++];
        if (c == kQuote) {
            if (pos_ < bytes_.size() && bytes_[pos_] == kQuote) {
                row.text_ += kQuote;
                ++pos_;
                continue;
            }
            return CsvStatus::Row;
        }
        if (c == kCr && pos_ < bytes_.size() && bytes_[pos_] == kLf) {
            row.text_ += "\r\n";
            ++pos_;
            ++line_;
            continue;
        }
        if (c == kCr || c == kLf) ++line_;
        row.text_ += c;
    }
}

CsvStatus CsvStream::Next(CsvRow& row) {
    row.text_.clear();
    row.ends_.clear();
    if (empty_ == EmptyLines::Skip) SkipEmptyLines();
    if (pos_ >= bytes_.size()) return CsvStatus::End;
    row.line_ = line_;
    std::size_t fieldStart = 0;
    for (;;) {
        if (row.text_.size() - fieldStart > kCsvCellLimit)
            return Fail(CsvStatus::CellTooLong, row.line_);
        if (TooLong(row)) return Fail(CsvStatus::RecordTooLong, row.line_);
        if (pos_ >= bytes_.size()) {
            row.ends_.push_back(row.text_.size());
            return CsvStatus::Row;
        }
        const char c = bytes_[pos_];
        // What follows a closing quote up to the separator is kept, as
        // spreadsheets do with such a field.
        if (c == kQuote && row.text_.size() == fieldStart) {
            ++pos_;
            if (const CsvStatus s = Quoted(row, fieldStart); s != CsvStatus::Row) return s;
            continue;
        }
        const std::size_t run = PlainRun(row, separator_, kCr);
        if (run > pos_) {
            row.text_.append(bytes_.data() + pos_, run - pos_);
            pos_ = run;
            continue;
        }
        ++pos_;
        if (c == separator_) {
            row.ends_.push_back(row.text_.size());
            fieldStart = row.text_.size();
            continue;
        }
        if (c == kCr || c == kLf) {
            if (c == kCr && pos_ < bytes_.size() && bytes_[pos_] == kLf) ++pos_;
            ++line_;
            row.ends_.push_back(row.text_.size());
            return CsvStatus::Row;
        }
        row.text_ += c;
    }
}

}  // namespace interchange
