// The bytes of the contacts written for other programs: CSV for
// spreadsheets, vCard for phones and contact programs.
#pragma once

#include <string>

#include "database/contact_list.h"

namespace interchange {

enum class CsvFlavour {
    Utf8Comma,             // UTF-8 with byte-order mark, ',': what current programs read
    Windows1251Semicolon,  // Windows-1251, ';': what a spreadsheet on a Russian system opens
};

// A heading row "Название,Телефон" (';' in the Windows-1251 form), then one
// row per contact; a field holding the separator, a quote or a line break
// is quoted, its quotes doubled. A cell a spreadsheet would run as a
// formula goes out behind an apostrophe (see formula_guard.h), quoted.
// Rows end in CR LF.
std::string CsvBytes(const db::ContactList& contacts, CsvFlavour flavour);

// vCard 3.0 in UTF-8: per contact a card with FN, N (the whole name as the
// family name, since 3.0 requires N and the name is often an organisation)
// and TEL when the number is not empty. Commas, semicolons and backslashes
// are escaped; lines longer than 75 bytes are folded, never inside a
// character. Lines end in CR LF.
std::string VCardBytes(const db::ContactList& contacts);

}  // namespace interchange
