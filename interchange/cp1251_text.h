// Windows-1251, the code page of the database files, and Qt's text: the
// QString side of the core's table (database/format/cp1251_table.h), which the windows
// and the file formats share. Every byte has exactly one character and
// back, so any file round-trips unchanged.
#pragma once

#include <QChar>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace interchange {

// The characters of the bytes, one character per byte.
QString FromCp1251(std::string_view bytes);

// The bytes of the text. A character the code page cannot hold becomes '?'
// (one per character, also for a character outside the BMP), as Windows
// does; `replaced`, when given, grows by one for each.
std::string ToCp1251(const QString& text, std::size_t* replaced = nullptr);

// The byte of one character, nothing when the code page cannot hold it
// (also for either half of a surrogate pair).
std::optional<unsigned char> Cp1251Byte(QChar ch);

// Whether every character of the text has a byte.
bool FitsCp1251(const QString& text);

}  // namespace interchange
