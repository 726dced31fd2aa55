/*
 * Pulls records from a file by feeding a RecordParser chunks of up to 64 KB. Fill holds at most
 * one parsed record as pending; AtEnd only peeks at it, while Next copies it out and clears the
 * flag, so repeated AtEnd calls skip nothing.
 */
#include "tests/database/contact_reader.h"

#include <memory>
#include <string_view>

#include "database/format/record_parser.h"
#include "database/platform/file_platform.h"

namespace db {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

struct ContactReader::Impl {
    platform::File file;
    RecordParser parser;
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::uint64_t offset = 0;
    bool ended = false;
    bool pending = false;
    // Views own no bytes, so Next copies them before a later Fill moves the parser on or
    // overwrites the buffer.
    std::string_view name;
    std::string_view phone;

    // Reads up to the next record; false at the end of the data.
    bool Fill() {
        if (pending) return true;
        if (ended) return false;
        for (;;) {
            switch (parser.Next(name, phone)) {
                case RecordParser::Step::Record:
                    pending = true;
                    return true;
                case RecordParser::Step::End:
                    ended = true;
                    return false;
                case RecordParser::Step::NeedInput:
                    break;
            }
            const std::size_t n = file.ReadAt(offset, buffer.get(), kChunk);
            offset += n;
            // Zero bytes mean the file has ended, not yet the records: the loop asks the parser
            // again and stops only at its End.
            if (n == 0)
                parser.FinishInput();
            else
                parser.Feed({buffer.get(), n});
        }
    }
};

ContactReader::ContactReader(const DatabaseFile& file) : ContactReader(file.path()) {}

ContactReader::ContactReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->file = platform::OpenForReading(path);
}

ContactReader::~ContactReader() = default;

bool ContactReader::AtEnd() {
    return !impl_->Fill();
}

bool ContactReader::Next(Contact& contact) {
    if (!impl_->Fill()) {
        contact.name.clear();
        contact.phone.clear();
        return false;
    }
    contact.name.assign(impl_->name);
    contact.phone.assign(impl_->phone);
    impl_->pending = false;
    return true;
}

void ContactReader::Close() {
    // After a close nothing more is read: the reader is at its end.
    impl_->ended = true;
    // Fill tests `pending` before `ended`, so a record AtEnd had peeked at would otherwise still
    // come out after the close.
    impl_->pending = false;
    impl_->file.Close();
}

}  // namespace db
