
#include <cstdint>

#include "database/format/record_parser.h"
#include "database/format/written_form.h"
#include "database/platform/file_platform.h"
#include "database/platform/io_error.h"
#include "database/store/directory.h"
#include "database/store/record_reading.h"

namespace db {

void AppendContact(const DatabaseFile& file, const Contact& contact) {
    platform::File out = platform::OpenForAppending(file.path());
    RecordParser parser;
    const std::uint64_t size = ForEachRecord(
        out, parser, [](std::string_view, std::string_view) {}, AtFileEnd::Stop);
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

void SortDatabaseFile(const DatabaseFile& file, std::string* replaced) {
    Directory directory;
    directory.Bind(file.path());
    directory.Sort(replaced);
}

}  // namespace db
