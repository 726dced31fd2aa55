// Reads a database file one record at a time, as a second reader of the
// reading rules for the tests and the fuzzer to check the program's own
// reading against.
//
// The file is opened for reading (others may read it too, nobody may write
// it) when the reader is made and closed when it is destroyed. Every failing
// step throws IoError.
#pragma once

#include <memory>
#include <string>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"

namespace db {

class ContactReader {
public:
    explicit ContactReader(const DatabaseFile& file);
    explicit ContactReader(const std::string& path);
    ~ContactReader();
    ContactReader(const ContactReader&) = delete;
    ContactReader& operator=(const ContactReader&) = delete;

    // True when the end of the data is reached: the physical end of the file,
    // or a byte 26 where a record would begin.
    bool AtEnd();

    // Reads the next record: a name line, then a phone line. At the end of
    // the data a field reads as empty. Returns false at the end of the data.
    bool Next(Contact& contact);

    // Closes the file now, checking the close; the destructor closes quietly.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace db
