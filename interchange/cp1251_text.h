// Windows-1251, the code page of the database files, and Qt's text.
//
// Every byte 0x00-0xFF has exactly one character and back, so any file
// round-trips unchanged: 0x00-0x7F are ASCII, 0x80-0xFF follow the code
// page, and 0x98, which the code page leaves unassigned, is the control
// character U+0098. The windows and the file formats share this one table.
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
