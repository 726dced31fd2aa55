#include "database/database_io.h"

#include <memory>

#include "database/file_platform.h"
#include "database/file_reading.h"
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

void WriteContacts(platform::Replacement& replacement, const ContactList& contacts) {
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        replacement.Write(contacts.name(i));
        replacement.Write("\r\n");
        replacement.Write(contacts.phone(i));
        replacement.Write("\r\n");
    }
}

// The file from its start to its end, in a buffer of its size: the file is
// held against writers, so it only grows meanwhile where there are no locks.
std::string ReadWholeFile(platform::File& file) {
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const std::size_t n = file.ReadAt(have, bytes.data() + have, bytes.size() - have);
        if (n == 0) break;
        have += n;
    }
    bytes.resize(have);
    char more[4096];
    for (std::size_t n; (n = file.ReadAt(have, more, sizeof more)) != 0; have += n)
        bytes.append(more, n);
    return bytes;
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
    std::string bytes = ReadWholeFile(file);
    file.Close();
    // The list keeps its fields in the very bytes read, so a file of one
    // huge line costs its size once, not twice.
    return ParseDatabaseBytesInPlace(std::move(bytes));
}

void AppendContact(const DatabaseFile& file, const Contact& contact) {
    platform::File out = platform::OpenForAppending(file.path());
    RecordParser parser;
    const std::uint64_t size = ReadRecords(out, parser, nullptr, false);
    const std::uint64_t dataEnd = parser.EndedByMark() ? parser.DataEnd() : size;
    const std::string bytes = AppendedRecordBytes(parser, contact);

    // Behind a byte 26 that ends the data a record would never be read
    // back, and the next rewrite would drop it: cut the file at the mark.
    std::uint64_t previousLength = size;
    if (dataEnd < size) {
        out.Truncate(dataEnd);
        previousLength = dataEnd;
    }
    try {
        out.WriteAt(dataEnd, bytes);
        out.Sync();
    } catch (const IoError&) {
        // Half a record would pair the lines after it wrongly: cut it off.
        try {
            out.Truncate(previousLength);
            out.Sync();
        } catch (const IoError&) {
        }
        throw;
    }
    // The record is on the disk; the close that follows can no longer
    // change the file, so the destructor closes it.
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
