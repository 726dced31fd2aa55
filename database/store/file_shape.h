// What a database file looks like on the disk, against the written form the
// program itself writes: CR LF after every field, nothing else, records
// sorted by name.
//
// Reading accepts more than that (LF alone, stray CRs, a byte 26 mark, a
// last line without line end), so a file another program wrote may list
// fine and still change shape at the first rewrite; this tells the user
// beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/store/database_file.h"

namespace db {

struct FileShape {
    std::uint64_t size = 0;  // bytes
    // Last change, in seconds and nanoseconds since 1970-01-01 UTC.
    std::int64_t modifiedSeconds = 0;
    std::int32_t modifiedNanoseconds = 0;
    std::size_t contacts = 0;

    // Line ends found in the whole file: CR LF pairs, LF without a CR before
    // it, and CR not followed by LF (which ends no line).
    std::uint64_t crLfEnds = 0;
    std::uint64_t lfEnds = 0;
    std::uint64_t strayCrs = 0;
    // Bytes 26 anywhere in the file, and whether one ended the data before
    // the end of the file (what lies behind it is not read).
    std::uint64_t endMarks = 0;
    bool dataEndsAtMark = false;
    // The data's last line has no line end; its last record has no phone
    // line (an odd number of lines).
    bool lastLineUnended = false;
    bool lastPhoneMissing = false;
    // Records whose name comes before the name of the record above them, by
    // the exact comparison that the sort uses.
    std::size_t outOfOrder = 0;

    // Whether rewriting the file sorted would give back the same bytes.
    bool written = false;
};

// Reads the bound file once under the shared lock, as listing does, and
// reports its form. Fails with IoError as reading does.
FileShape ReadFileShape(const DatabaseFile& file);

}  // namespace db
