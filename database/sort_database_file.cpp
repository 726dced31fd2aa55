#include "database/file_platform.h"
#include "database/file_reading.h"
#include "database/record_parser.h"
#include "database/sort.h"

namespace db {

namespace {

std::string ReadAllBytes(platform::File& file) {
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = file.ReadAt(got, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

void SortDatabaseFile(const DatabaseFile& file, std::string* replaced) {
    const std::string& path = file.path();
    // Held from the read to the replace, so no other copy writes in between.
    platform::File held = platform::OpenForAppending(path);
    if (replaced != nullptr) *replaced = ReadAllBytes(held);
    RecordParser parser;
    ContactList contacts;
    ReadRecords(held, parser, &contacts, true);
    SelectionSortByName(contacts);
    ReplaceContents(path, contacts, &held);
}

}  // namespace db
