// Turns the bytes of a database file into records, by the reading rules that
// every database file has always been read with:
//
//  - LF ends a line. CR is never part of a line's text: a CR before the LF
//    belongs to the line end, any other CR is dropped and the line goes on.
//  - A byte 26 where a record would begin ends the data; nothing from it on
//    is read. A byte 26 inside a line ends that line's text, and the rest of
//    the line up to and including its LF is skipped.
//  - A last line without line end is read whole; at the end of the data a
//    field reads as empty. Empty lines pair like any other. No length limit.
//
// The parser is fed the file in chunks of any size and gives the same
// records however the bytes are cut, so the whole-file reader, the record at
// a time reader and the in-memory parse are one code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/format/contact_list.h"

namespace db {

class RecordParser {
public:
    enum class Step { Record, NeedInput, End };

    // The next bytes of the file. Call it at the start and after Next has
    // returned NeedInput; the bytes must stay valid until Next asks again.
    void Feed(std::string_view bytes);

    // No bytes follow: the physical end of the file is reached.
    void FinishInput() { finished_ = true; }

    // The next record. `name` and `phone` stay valid until the next call of
    // Next or Feed. NeedInput: feed more bytes or finish the input.
    Step Next(std::string_view& name, std::string_view& phone);

    // Once Next has returned End: the offset at which the data ends (that of
    // the byte 26 that ended it, or the file length), and whether a byte 26
    // ended it before the physical end.
    std::uint64_t DataEnd() const { return dataEnd_; }
    bool EndedByMark() const { return endedByMark_; }

    // Whether the data read so far is empty or ends with a line end, that is
    // whether something written behind it starts a line of its own. Valid
    // once Next has returned End, or NeedInput with all input fed.
    bool DataEndsWithLineEnd() const;

    // Whether the data read so far, its last line ended, stops where a phone
    // line is expected: its last record has a name and no phone line. Reading
    // gives that record an empty phone, so something written behind the data
    // must first give it that empty line, or its name would pair with the
    // next line. Valid at the same points as DataEndsWithLineEnd.
    bool DataEndsBeforePhoneLine() const;

    // After End by a byte 26: go on as if the file had been cut at it, so that
    // bytes fed next are read as if they followed the data directly.
    void ContinueAfterMark();

private:
    bool ReadLine(std::string_view& text);
    void KeepName();

    std::string_view input_;
    std::size_t pos_ = 0;
    std::uint64_t inputOffset_ = 0;  // file offset of input_[0]
    bool finished_ = false;
    bool ended_ = false;
    bool endedByMark_ = false;
    std::uint64_t dataEnd_ = 0;
    bool fedAny_ = false;
    char lastFed_ = 0;

    bool inLine_ = false;    // bytes of the current line were consumed
    bool skipping_ = false;  // a byte 26 ended the line's text, skip to its LF
    std::string lineBuffer_;
    bool lineBuffered_ = false;  // the last line read is in lineBuffer_

    bool haveName_ = false;  // the name line is read, the phone line is next
    bool nameInInput_ = false;
    std::string_view name_;
    std::string nameBuffer_;
};

// Appends every record the parser gives to the list, until End or NeedInput.
// Returns true at End.
bool ParseRecordsInto(RecordParser& parser, ContactList& contacts);

// Typical records run to some 40 bytes; a list reserved for one per 32 bytes
// rarely grows, and its buffer never does (fields are never longer than the
// file they come from).
inline constexpr std::size_t kBytesPerRecordGuess = 32;

// Every contact of a database file held in memory: the one step from bytes
// to a list. `contacts` is emptied first and its room reused. With
// `bytesInList` the bytes lie in the list's own buffer, behind the room the
// fields take (which the caller made sure of), and only room for the
// records is asked for.
void ParseDatabaseBytes(std::string_view bytes, ContactList& contacts, bool bytesInList = false);
ContactList ParseDatabaseBytes(std::string_view bytes);

}  // namespace db
