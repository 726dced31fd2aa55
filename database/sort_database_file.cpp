#include "database/file_platform.h"
#include "database/file_reading.h"
#include "database/record_parser.h"
#include "database/sort.h"

namespace db {

void SortDatabaseFile(const DatabaseFile& file) {
    const std::string& path = file.path();
    // Held from the read to the replace, so no other copy writes in between.
    platform::File held = platform::OpenForAppending(path);
    RecordParser parser;
    ContactList contacts;
    ReadRecords(held, parser, &contacts, true);
    SelectionSortByName(contacts);
    ReplaceContents(path, contacts, &held);
}

}  // namespace db
