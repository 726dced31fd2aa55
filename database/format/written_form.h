// The written form of a database file, as every writer of this program puts
// it: for each contact its name line and its phone line, each field followed
// by CR LF, nothing before, between or after. Spelled here only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "database/format/byte_buffer.h"

namespace db {

struct Contact;
class RecordParser;

namespace written {

inline constexpr std::string_view kLineEnd = "\r\n";

// Whether a field cannot stand in the written form as it is: a CR, an LF
// or a byte 26 in it would end its line there, and the file would read
// back as other contacts.
inline bool HoldsLineBytes(std::string_view field) {
    return field.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos;
}

// The bytes of one record in the written form.
inline std::size_t RecordSize(std::size_t nameLength, std::size_t phoneLength) {
    return nameLength + phoneLength + 2 * kLineEnd.size();
}

// Appends one record in the written form.
inline void AppendRecord(std::string& out, std::string_view name, std::string_view phone) {
    out.append(name).append(kLineEnd).append(phone).append(kLineEnd);
}
inline void AppendRecord(ByteBuffer& out, std::string_view name, std::string_view phone) {
    out.Append(name);
    out.Append(kLineEnd);
    out.Append(phone);
    out.Append(kLineEnd);
}

}  // namespace written

// The bytes that append a record behind the data the parser has read, so
// that the file then reads as that data plus the contact: a missing line end
// first, then an empty phone line for a last record without one, then the
// record in the written form.
std::string AppendedRecordBytes(const RecordParser& dataRead, const Contact& contact);

}  // namespace db
