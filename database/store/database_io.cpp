#include "database/store/database_io.h"

#include <cstring>
#include <optional>

#include "database/format/contact_index.h"
#include "database/format/record_parser.h"
#include "database/platform/file_platform.h"
#include "database/platform/io_error.h"
#include "database/platform/share_lock.h"
#include "database/store/database_io_steps.h"
#include "database/store/hash_beside.h"
#include "database/store/record_reading.h"

namespace db {

namespace {

// Each contact's bytes in the list are its two lines in the written form,
// so a run of contacts that lie side by side goes out as one write.
void WriteContacts(platform::Replacement& replacement, const ContactList& contacts) {
    const std::string_view bytes = contacts.Bytes();
    contacts.ForEachRun([&](std::size_t begin, std::size_t end) {
        replacement.Write(bytes.substr(begin, end - begin));
    });
}

}  // namespace

void ReplaceContents(const std::string& path, const ContactList& contacts, platform::File* held,
                     platform::Exclusion exclusion) {
    // A caller that holds the file has its share lock already.
    std::optional<platform::ShareLock> shareLock;
    if (held == nullptr) {
        shareLock.emplace(path);
        exclusion = shareLock->exclusion();
    }
    platform::Replacement replacement(path, held, exclusion);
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

// The searches number the contacts they find by ContactIndex, and every
// list they search is one read here: a file with more contacts than that
// can number is refused, the list emptied as by a failed read, so that no
// index wraps to another contact. (A minimal contact takes two bytes, two
// LFs, so only a file of more than 8 GiB can be refused.)
bool Numbered(ContactList& contacts, bool writtenForm) {
    if (ContactCountFits(contacts.size())) return writtenForm;
    contacts.clear();
    throw TooManyContacts();
}

}  // namespace

namespace {

// Room beyond the file's size for what a change appends to the list's
// buffer, an added or edited contact: without it the first such change
// would copy the whole file into a buffer twice its size.
std::size_t RoomToChange(std::size_t) {
    return 64 * 1024;
}

// A change's read: each chunk checked for the form and made into records
// while it is in the cache, and hashed, beside them on a thread of its own
// when the file is large enough to repay starting one.
class ChangeRead final : public ChunkWatch {
public:
    ChangeRead(ContactList& contacts, bool sorts) : contacts_(contacts), sorts_(sorts) {}
    void Expect(std::size_t size) override {
        if (size >= kHashBesideFrom) beside_.emplace();
    }
    void Filled(const char* data, std::size_t filled) override {
        if (beside_) {
            beside_->Filled(data, filled);
        } else {
            hasher_.Feed({data + hashed_, filled - hashed_});
            hashed_ = filled;
        }
        check_.Advance(data, filled);
        contacts_.MakeRecordsWhileReading(sorts_);
    }
    void Moving() override {
        if (beside_) beside_->Drain();
    }
    // Nothing looks at the bytes any more: they may be cleared.
    void Stop() { beside_.reset(); }
    scan::WrittenFormCheck& check() { return check_; }
    ContentState State() { return beside_ ? beside_->Finish() : hasher_.Finish(); }

private:
    // Some 0.4 ms of hashing: a smaller file costs less than starting a
    // thread, waking it and waiting for its last megabyte.
    static constexpr std::size_t kHashBesideFrom = 16 * 1024 * 1024;
    ContactList& contacts_;
    bool sorts_;
    scan::WrittenFormCheck check_;
    ContentHasher hasher_;
    std::size_t hashed_ = 0;
    std::optional<HashBeside> beside_;
};

}  // namespace

bool ReadContactsInto(platform::File& file, ContactList& contacts, ByteBuffer& spare,
                      ContentState& read, bool sorts) {
    ByteBuffer& bytes = contacts.StorageForReading();
    ChangeRead watch(contacts, sorts);
    try {
        ReadWholeFile(file, bytes, RoomToChange, watch);
    } catch (...) {
        watch.Stop();
        contacts.clear();
        throw;
    }
    read = watch.State();
    if (contacts.IndexWrittenForm(watch.check())) return Numbered(contacts, true);

    // Any other file is read by the rules through the parser, from the
    // bytes just read, into the list's own buffer.
    spare.swap(bytes);
    ParseDatabaseBytes(spare.view(), contacts);
    return Numbered(contacts, false);
}

namespace {

// Checks the form with the widest vectors the processor has, and nothing else.
class FormCheck final : public FormWatch {
public:
    void Filled(const char* data, std::size_t filled) override { check_.Advance(data, filled); }
    bool Finish(const char* data, std::size_t size, std::size_t& lines) override {
        const bool holds = check_.Finish(data, size);
        lines = check_.lines();
        return holds;
    }

private:
    scan::WrittenFormCheck check_;
};

}  // namespace

bool ReadContactsInto(platform::File& file, ContactList& contacts) {
    FormCheck check;
    return ReadContactsInto(file, contacts, check);
}

bool ReadContactsInto(platform::File& file, ContactList& contacts, FormWatch& watch) {
    ByteBuffer& bytes = contacts.StorageForReading();
    try {
        ReadWholeFile(file, bytes, RoomToParseInPlace, watch);
    } catch (...) {
        contacts.clear();
        throw;
    }
    std::size_t lines = 0;
    const bool holds = watch.Finish(bytes.data(), bytes.size(), lines);
    if (contacts.IndexWrittenForm(holds, lines)) return Numbered(contacts, true);
    const std::size_t size = bytes.size();
    const std::size_t lead = WrittenFormLead(bytes.view());
    if (size + lead > bytes.capacity()) {
        ByteBuffer spare;
        spare.swap(bytes);
        ParseDatabaseBytes(spare.view(), contacts);
        return Numbered(contacts, false);
    }
    // The file's bytes move up by the lead, and the list's written form
    // fills the buffer from its start: it never reaches the bytes the
    // parser has yet to read, so a file of one huge line is held once, not
    // twice. The list's room for records is asked for without more bytes.
    std::memmove(bytes.data() + lead, bytes.data(), size);
    ParseDatabaseBytes(std::string_view(bytes.data() + lead, size), contacts, true);
    return Numbered(contacts, false);
}

void CreateEmptyDatabase(const std::string& path) {
    ReplaceContents(path, ContactList(), nullptr);
}

}  // namespace db
