// The contacts as an Excel workbook (.xlsx), the form Russian offices open
// phone lists in: one sheet "Телефоны", a bold heading row "Название" /
// "Телефон" that stays in view and carries a filter, then a row per
// contact, every name and number a text cell (column format "@"), so that
// no number loses its leading "+" or "0" and no name is run as a formula.
// Columns are as wide as their longest cell, within bounds. Printed, the
// sheet fills the width of an A4 page, ruled, the heading on every page.
//
// Written with libxlsxwriter (Debian's libxlsxwriter-dev), row by row in
// its constant-memory mode, into a temporary folder, and handed back as
// bytes for the export's safe replace of the target.
#pragma once

#include <cstddef>
#include <string>

#include "database/contact_list.h"

namespace interchange {

// What a sheet of Excel holds: rows with the heading, characters per cell.
inline constexpr std::size_t kXlsxMaxRows = 1048576;
inline constexpr std::size_t kXlsxMaxCellCharacters = 32767;

// The workbook's bytes. A cell longer than Excel allows keeps its first
// kXlsxMaxCellCharacters characters. Throws std::runtime_error with a
// Russian message when the contacts do not fit on a sheet or the workbook
// cannot be written.
std::string XlsxBytes(const db::ContactList& contacts);

}  // namespace interchange
