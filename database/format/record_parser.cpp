#include "database/format/record_parser.h"

#include <cstring>

#include "database/format/byte_scan.h"

namespace db {

namespace {

using scan::kCr;
using scan::kEndMark;
using scan::kLf;

// A line that ends within [p, end) in LF or CR LF with nothing to drop:
// its text, and where the next line begins. Null for any other line.
inline const char* CleanLine(const char* p, const char* end, std::string_view& text) {
    const char* s = scan::FindLineByte(p, end);
    if (s == end) return nullptr;
    if (*s == kLf) {
        text = {p, static_cast<std::size_t>(s - p)};
        return s + 1;
    }
    if (*s == kCr && s + 1 != end && s[1] == kLf) {
        text = {p, static_cast<std::size_t>(s - p)};
        return s + 2;
    }
    return nullptr;
}

}  // namespace

void RecordParser::Feed(std::string_view bytes) {
    inputOffset_ += input_.size();
    input_ = bytes;
    pos_ = 0;
    if (!bytes.empty()) {
        fedAny_ = true;
        lastFed_ = bytes.back();
    }
}

bool RecordParser::DataEndsWithLineEnd() const {
    if (endedByMark_) return true;  // a record was about to begin there
    return !fedAny_ || lastFed_ == kLf;
}

bool RecordParser::DataEndsBeforePhoneLine() const {
    // A byte 26 ends the data only where a record would begin.
    if (endedByMark_) return false;
    // A name line read whole waits for its phone line; so does an unended
    // line where a name begins, once its line end is mended. A phone line
    // begun and unended completes its record.
    return haveName_ != inLine_;
}

void RecordParser::ContinueAfterMark() {
    if (!ended_ || !endedByMark_) return;
    // What follows the mark is gone; the bytes before it end with a line
    // end, or there are none.
    input_ = input_.substr(0, pos_);
    fedAny_ = dataEnd_ != 0;
    lastFed_ = kLf;
    ended_ = false;
    endedByMark_ = false;
}

// Reads one line's text. False when the input ran out first; the part read
// so far is kept and the line goes on with the next input.
bool RecordParser::ReadLine(std::string_view& text) {
    const char* const begin = input_.data();
    const char* const end = begin + input_.size();
    lineBuffered_ = false;
    if (!inLine_) {
        if (pos_ == input_.size()) {
            if (!finished_) return false;
            text = {};  // a line read at the end of the data is empty
            return true;
        }
        // Whole line within this input and nothing to drop: no copy.
        if (const char* next = CleanLine(begin + pos_, end, text)) {
            pos_ = static_cast<std::size_t>(next - begin);
            return true;
        }
        // So is a last line without line end: however long, it is not
        // copied before it reaches the list.
        if (finished_ && scan::FindLineByte(begin + pos_, end) == end) {
            text = {begin + pos_, input_.size() - pos_};
            pos_ = input_.size();
            return true;
        }
        lineBuffer_.clear();
        inLine_ = true;
    }
    while (pos_ < input_.size()) {
        const char* p = begin + pos_;
        if (skipping_) {
            const void* lf = std::memchr(p, kLf, static_cast<std::size_t>(end - p));
            if (lf == nullptr) {
                pos_ = input_.size();
                break;
            }
            pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) + 1 - begin);
            skipping_ = false;
            inLine_ = false;
            lineBuffered_ = true;
            text = lineBuffer_;
            return true;
        }
        const char* s = scan::FindLineByte(p, end);
        lineBuffer_.append(p, s);
        if (s == end) {
            pos_ = input_.size();
            break;
        }
        pos_ = static_cast<std::size_t>(s + 1 - begin);
        if (*s == kLf) {
            inLine_ = false;
            lineBuffered_ = true;
            text = lineBuffer_;
            return true;
        }
        if (*s == kEndMark) skipping_ = true;
        // A CR is dropped and the line goes on.
    }
    if (!finished_) return false;
    // A last line without line end is read whole.
    inLine_ = false;
    skipping_ = false;
    lineBuffered_ = true;
    text = lineBuffer_;
    return true;
}

// The name must outlive the input it was read from when the phone line
// continues in the next input.
void RecordParser::KeepName() {
    if (!nameInInput_) return;
    nameBuffer_.assign(name_);
    name_ = nameBuffer_;
    nameInInput_ = false;
}

RecordParser::Step RecordParser::Next(std::string_view& name, std::string_view& phone) {
    if (ended_) return Step::End;
    // Nearly every record is two clean lines within one input.
    if (!haveName_ && !inLine_ && pos_ < input_.size() && input_[pos_] != kEndMark) {
        const char* const begin = input_.data();
        const char* const end = begin + input_.size();
        std::string_view nameText, phoneText;
        const char* next = CleanLine(begin + pos_, end, nameText);
        if (next != nullptr) next = CleanLine(next, end, phoneText);
        if (next != nullptr) {
            pos_ = static_cast<std::size_t>(next - begin);
            name = nameText;
            phone = phoneText;
            return Step::Record;
        }
    }
    if (!haveName_) {
        if (!inLine_) {
            if (pos_ == input_.size()) {
                if (!finished_) return Step::NeedInput;
                ended_ = true;
                dataEnd_ = inputOffset_ + input_.size();
                return Step::End;
            }
            if (input_[pos_] == kEndMark) {
                ended_ = true;
                endedByMark_ = true;
                dataEnd_ = inputOffset_ + pos_;
                return Step::End;
            }
        }
        std::string_view text;
        if (!ReadLine(text)) return Step::NeedInput;
        if (lineBuffered_) {
            nameBuffer_.swap(lineBuffer_);
            name_ = nameBuffer_;
            nameInInput_ = false;
        } else {
            name_ = text;
            nameInInput_ = true;
        }
        haveName_ = true;
    }
    std::string_view text;
    if (!ReadLine(text)) {
        KeepName();
        return Step::NeedInput;
    }
    haveName_ = false;
    name = name_;
    phone = text;
    return Step::Record;
}

bool ParseRecordsInto(RecordParser& parser, ContactList& contacts) {
    std::string_view name, phone;
    for (;;) {
        switch (parser.Next(name, phone)) {
            case RecordParser::Step::Record:
                contacts.push_back(name, phone);
                break;
            case RecordParser::Step::NeedInput:
                return false;
            case RecordParser::Step::End:
                return true;
        }
    }
}

void ParseDatabaseBytes(std::string_view bytes, ContactList& contacts, bool bytesInList) {
    contacts.clear();
    contacts.reserve(bytesInList ? 0 : bytes.size(), bytes.size() / kBytesPerRecordGuess + 1);
    RecordParser parser;
    parser.Feed(bytes);
    parser.FinishInput();
    ParseRecordsInto(parser, contacts);
}

ContactList ParseDatabaseBytes(std::string_view bytes) {
    ContactList contacts;
    ParseDatabaseBytes(bytes, contacts);
    return contacts;
}

}  // namespace db
