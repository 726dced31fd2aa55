/*
 * Builds the repair of an unfinished tail and the new record as one string, so a caller can append
 * both together.
 */
#include "database/format/written_form.h"

#include "database/format/contact_list.h"
#include "database/format/record_parser.h"

namespace db {

std::string AppendedRecordBytes(const RecordParser& dataRead, const Contact& contact) {
    std::string bytes;
    bytes.reserve(written::RecordSize(contact.name.size(), contact.phone.size()) +
                  2 * written::kLineEnd.size());
    if (!dataRead.DataEndsWithLineEnd()) bytes.append(written::kLineEnd);
    // Tested separately from the line end: when both hold, the second CR LF is the empty phone
    // line.
    if (dataRead.DataEndsBeforePhoneLine()) bytes.append(written::kLineEnd);
    written::AppendRecord(bytes, contact.name, contact.phone);
    return bytes;
}

}  // namespace db
