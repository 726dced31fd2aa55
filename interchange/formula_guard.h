// Cells a spreadsheet would take for a formula (CSV injection): a name such
// as =HYPERLINK("http://…";"Click") or @SUM(…) in an exported CSV file runs
// when the file is opened. As OWASP recommends, a cell that begins with
// '=', '+', '-', '@', TAB or CR goes out with an apostrophe before it, which
// spreadsheets show as text and never run. A number made of digits and the
// marks of a number only ("+7 (495) 123-45-67", "-") can call nothing and
// stays as it is, readable. A cell that already begins with apostrophes
// before such a character gets one more, so that import, taking one away,
// gives back exactly what the database held.
#pragma once

#include <QString>

namespace interchange {

// The cell as it is written to a CSV file.
QString GuardedCell(const QString& cell);

// The cell as GuardedCell had it: one apostrophe fewer before a formula's
// first character, anything else as it is.
QString UnguardedCell(const QString& cell);

}  // namespace interchange
