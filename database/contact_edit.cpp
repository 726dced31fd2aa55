#include "database/contact_edit.h"

#include <string>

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
