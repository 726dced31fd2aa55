// The steps of the whole-file operations (defined in database_io.cpp) that
// the directory's read, change and replace share: reading a whole open
// database file into a list, and replacing its content.
#pragma once

#include <string>

#include "database/format/contact_list.h"
#include "database/platform/file_platform.h"
#include "database/store/content_hash.h"
#include "database/store/record_reading.h"

namespace db {

// Reads the whole open file into `contacts`, reusing its room. A file in
// the written form becomes the list's buffer and the list a view of it;
// any other file is parsed by the reading rules, its bytes left in `spare`
// (whose room is reused too). Returns whether the file was in the written
// form. A failing read leaves the list empty.
//
// This is a change's read: every field is wanted, so the list's records
// are made, and its content hashed into `read` (what the change history
// compares), each chunk while it is still in the cache (the hash of a
// large file on a thread beside the reading one). With `sorts`, the
// change sorts by name, and the order of the names is noted as well.
bool ReadContactsInto(platform::File& file, ContactList& contacts, ByteBuffer& spare,
                      ContentState& read, bool sorts);

// The same for a reader that needs the contacts alone: a file not in the
// written form is parsed within the list's own buffer, so that reading
// needs about the file's size once, however long its lines.
bool ReadContactsInto(platform::File& file, ContactList& contacts);

// What checks a whole-file read for the written form: each chunk as it
// arrives (and whatever else it does with it then), and at the end whether
// all the bytes hold the form, their LFs counted in `lines`.
class FormWatch : public ChunkWatch {
public:
    virtual bool Finish(const char* data, std::size_t size, std::size_t& lines) = 0;

protected:
    ~FormWatch() = default;
};

// The same, the form checked by `watch`.
bool ReadContactsInto(platform::File& file, ContactList& contacts, FormWatch& watch);

// Replaces the file's content with the contacts in the written form (CR LF
// after every field). `held` and `exclusion` as for platform::Replacement;
// without `held` the share lock is taken here, and `exclusion` follows it.
void ReplaceContents(const std::string& path, const ContactList& contacts, platform::File* held,
                     platform::Exclusion exclusion = platform::Exclusion::Handle);

}  // namespace db
