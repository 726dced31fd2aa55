#include "database/database_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "database/database_io_steps.h"
#include "database/file_platform.h"
#include "database/io_error.h"
#include "database/record_parser.h"

namespace db {

namespace {

// Large enough to keep system calls few, small enough to stay in the
// cache while the parser goes over it.
constexpr std::size_t kReadChunk = 256 * 1024;

// Typical records run to some 40 bytes; a list reserved for one per 32 bytes
// rarely grows, and the arena never does (fields are never longer than the
// file they come from).
constexpr std::uint64_t kBytesPerRecordGuess = 32;

}  // namespace

std::uint64_t ReadRecords(platform::File& file, RecordParser& parser, ContactList* contacts,
                          bool finish) {
    if (contacts != nullptr) {
        const std::uint64_t size = file.Size();
        contacts->reserve(static_cast<std::size_t>(size),
                          static_cast<std::size_t>(size / kBytesPerRecordGuess + 1));
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
    std::uint64_t offset = 0;
    std::string_view name, phone;
    for (;;) {
        const RecordParser::Step step = parser.Next(name, phone);
        if (step == RecordParser::Step::Record) {
            if (contacts != nullptr) contacts->push_back(name, phone);
            continue;
        }
        if (step == RecordParser::Step::End) break;
        const std::size_t n = file.ReadAt(offset, buffer.get(), kReadChunk);
        offset += n;
        if (n == 0) {
            if (!finish) break;
            parser.FinishInput();
        } else {
            parser.Feed({buffer.get(), n});
        }
    }
    // The parser keeps nothing of the buffer it could need: a name waiting
    // for its phone was copied before the parser asked for input.
    parser.Feed({});
    return offset;
}

namespace {

// Each contact's bytes in the list are its two lines in the written form,
// so a run of contacts that lie side by side goes out as one write.
void WriteContacts(platform::Replacement& replacement, const ContactList& contacts) {
    const std::string_view bytes = contacts.Bytes();
    if (contacts.layout() == ContactList::Layout::Lines) {
        replacement.Write(bytes);  // the written form as it was read
        return;
    }
    std::size_t runBegin = 0;
    std::size_t runEnd = 0;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (contacts.BeginOf(i) != runEnd) {
            replacement.Write(bytes.substr(runBegin, runEnd - runBegin));
            runBegin = contacts.BeginOf(i);
        }
        runEnd = contacts.EndOf(i);
    }
    replacement.Write(bytes.substr(runBegin, runEnd - runBegin));
}

}  // namespace

void ReplaceContents(const std::string& path, const ContactList& contacts, platform::File* held) {
    platform::Replacement replacement(path, held);
    WriteContacts(replacement, contacts);
    replacement.Commit();
}

ContactList ReadAllContacts(const DatabaseFile& file) {
    return ReadAllContacts(file.path());
}

ContactList ReadAllContacts(const std::string& path) {
    platform::File file = platform::OpenForReading(path);
    ContactList contacts;
    ReadContactsInto(file, contacts);
    file.Close();
    return contacts;
}

namespace {

// Reads the whole file into `bytes`, which has room for its size and more,
// in chunks, each checked for the written form while it is still in the
// cache.
void ReadWhole(platform::File& file, ByteBuffer& bytes, scan::WrittenFormCheck& check) {
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.capacity()) bytes.Reserve(2 * bytes.capacity());
        const std::size_t n = file.ReadAt(filled, bytes.data() + filled,
                                          std::min(kReadChunk, bytes.capacity() - filled));
        if (n == 0) break;
        filled += n;
        bytes.Resize(filled);
        check.Advance(bytes.data(), filled);
    }
}

// Parses `read` by the rules into the list's own buffer.
void ParseInto(std::string_view read, ContactList& contacts) {
    contacts.reserve(read.size(), read.size() / kBytesPerRecordGuess + 1);
    RecordParser parser;
    parser.Feed(read);
    parser.FinishInput();
    ParseRecordsInto(parser, contacts);
}

// How far the written form of a file's contacts can run ahead of the
// file's own bytes: each field goes out with CR LF, so a line ended by LF
// alone grows by one byte, and at the end of the data a last line without
// line end and a missing phone line by two bytes each. Every other
// difference (a CR dropped, a CR LF, the rest of a line behind a byte 26,
// the data behind a final one) makes it shorter.
std::size_t WrittenFormLead(std::string_view bytes) {
    std::size_t lead = 4;
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
         lf = bytes.find('\n', lf + 1))
        if (lf == 0 || bytes[lf - 1] != '\r') ++lead;
    return lead;
}

// Room beyond the file's size for reading it within its own buffer: enough
// for files with an LF alone after lines of 8 bytes on average.
std::size_t RoomToParseInPlace(std::size_t size) {
    return size / 8 + 64;
}

}  // namespace

bool ReadContactsInto(platform::File& file, ContactList& contacts, ByteBuffer& spare) {
    ByteBuffer& bytes = contacts.StorageForReading();
    scan::WrittenFormCheck check;
    try {
        // One byte more than the size, so that a file that grew since is
        // seen to go on and is read to its end all the same.
        bytes.ReserveDiscarding(static_cast<std::size_t>(file.Size()) + 1);
        ReadWhole(file, bytes, check);
    } catch (...) {
        contacts.clear();
        throw;
    }
    if (contacts.IndexWrittenForm(check)) return true;

    // Any other file is read by the rules through the parser, from the
    // bytes just read, into the list's own buffer.
    spare.swap(bytes);
    contacts.clear();
    ParseInto(spare.view(), contacts);
    return false;
}

bool ReadContactsInto(platform::File& file, ContactList& contacts) {
    ByteBuffer& bytes = contacts.StorageForReading();
    scan::WrittenFormCheck check;
    try {
        // The room beyond the size is only address space until it is used.
        const auto size = static_cast<std::size_t>(file.Size());
        bytes.ReserveDiscarding(size + 1 + RoomToParseInPlace(size));
        ReadWhole(file, bytes, check);
    } catch (...) {
        contacts.clear();
        throw;
    }
    if (contacts.IndexWrittenForm(check)) return true;

    const std::size_t size = bytes.size();
    const std::size_t lead = WrittenFormLead(bytes.view());
    if (size + lead > bytes.capacity()) {
        ByteBuffer spare;
        spare.swap(bytes);
        contacts.clear();
        ParseInto(spare.view(), contacts);
        return false;
    }
    // The file's bytes move up by the lead, and the list's written form
    // fills the buffer from its start: it never reaches the bytes the
    // parser has yet to read, so a file of one huge line is held once, not
    // twice. The list's room for records is asked for without more bytes.
    std::memmove(bytes.data() + lead, bytes.data(), size);
    const std::string_view read(bytes.data() + lead, size);
    contacts.clear();
    contacts.reserve(0, size / kBytesPerRecordGuess + 1);
    RecordParser parser;
    parser.Feed(read);
    parser.FinishInput();
    ParseRecordsInto(parser, contacts);
    return false;
}

void RewriteDatabase(const DatabaseFile& file, const ContactList& contacts) {
    RewriteDatabase(file.path(), contacts);
}

void RewriteDatabase(const std::string& path, const ContactList& contacts) {
    ReplaceContents(path, contacts, nullptr);
}

void CreateEmptyDatabase(const std::string& path) {
    ReplaceContents(path, ContactList(), nullptr);
}

}  // namespace db
