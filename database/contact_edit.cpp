#include "database/contact_edit.h"

#include <string>
#include <unordered_set>

#include "database/file_platform.h"
#include "database/file_reading.h"
#include "database/record_parser.h"
#include "database/sort.h"

namespace db {

// An addition appends the record and sorts the file. Done literally, a
// failing sort would leave the new contact at the end, unsorted, and another
// copy could write between the append and the sort. Instead the file is held
// from the read to the replace, and the contacts are read as they would be
// read back after the append (a missing line end mended, a byte 26 that ends
// the data cut away, a last record without phone line given its empty one:
// the parser is fed the very bytes the append writes), sorted and written
// once: the result is that of the append and the sort, and a failure leaves
// the file as it was.
void AddContact(const DatabaseFile& file, const Contact& contact) {
    const std::string& path = file.path();
    platform::File held = platform::OpenForAppending(path);
    RecordParser parser;
    ContactList contacts;
    ReadRecords(held, parser, &contacts, false);
    if (parser.EndedByMark()) parser.ContinueAfterMark();
    const std::string appended = AppendedRecordBytes(parser, contact);
    parser.Feed(appended);
    parser.FinishInput();
    ParseRecordsInto(parser, contacts);
    SelectionSortByName(contacts);
    ReplaceContents(path, contacts, &held);
}

namespace {

// Everything the file holds, also a last record the parser still keeps open
// for what an append would write behind it: a copy of the parser is told
// the file ends there. The copy reads only the original's buffers, which
// stay as they are meanwhile.
ContactList HeldContacts(const RecordParser& parser, const ContactList& read) {
    ContactList all = read;
    RecordParser probe = parser;
    probe.FinishInput();
    ParseRecordsInto(probe, all);
    return all;
}

}  // namespace

// The same recipe as AddContact, for many: the parser is fed what the
// appends would write, one contact after the other, so the first one mends
// the file's end exactly as a single append would and the rest follow as
// plain records.
ContactList AddContacts(const DatabaseFile& file, const ContactList& incoming, bool skipExisting) {
    const std::string& path = file.path();
    platform::File held = platform::OpenForAppending(path);
    RecordParser parser;
    ContactList contacts;
    ReadRecords(held, parser, &contacts, false);
    if (parser.EndedByMark()) parser.ContinueAfterMark();

    ContactList added;
    const std::vector<bool> there = skipExisting
                                        ? AlreadyThere(HeldContacts(parser, contacts), incoming)
                                        : std::vector<bool>(incoming.size());
    std::string appended;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (there[i]) continue;
        const Contact contact = incoming.at(i);
        appended = AppendedRecordBytes(parser, contact);
        parser.Feed(appended);
        ParseRecordsInto(parser, contacts);
        added.push_back(contact);
    }
    // Nothing to add leaves the file as it is, unsorted or not.
    if (added.empty()) return added;
    parser.Feed({});
    parser.FinishInput();
    ParseRecordsInto(parser, contacts);
    SelectionSortByName(contacts);
    ReplaceContents(path, contacts, &held);
    return added;
}

std::vector<bool> AlreadyThere(const ContactList& existing, const ContactList& incoming) {
    // A name holds no line break, so name LF phone stands for the pair.
    const auto key = [](std::string_view name, std::string_view phone) {
        std::string k;
        k.reserve(name.size() + phone.size() + 1);
        k.append(name).append(1, '\n').append(phone);
        return k;
    };
    std::unordered_set<std::string> known;
    known.reserve(existing.size());
    for (std::size_t i = 0; i < existing.size(); ++i)
        known.insert(key(existing.name(i), existing.phone(i)));
    std::vector<bool> there(incoming.size());
    for (std::size_t i = 0; i < incoming.size(); ++i)
        there[i] = known.count(key(incoming.name(i), incoming.phone(i))) != 0;
    return there;
}

void DeleteContacts(const DatabaseFile& file, std::string_view name) {
    const std::string& path = file.path();
    platform::File held = platform::OpenForAppending(path);
    RecordParser parser;
    ContactList contacts;
    ReadRecords(held, parser, &contacts, true);
    contacts.keep_if(
        [name](std::string_view contactName, std::string_view) { return contactName != name; });
    ReplaceContents(path, contacts, &held);
}

}  // namespace db
