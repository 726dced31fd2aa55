// Windows-1251, the code page of the database files: the character of every
// byte and back, and the small form of every capital. The one table of the
// code page; the windows and the file formats convert through it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace db {

// The UTF-16 character of every byte. Every byte 0x00-0xFF has exactly one
// character and back, so any file round-trips unchanged: 0x00-0x7F are
// ASCII, 0x80-0xFF follow the code page, and 0x98, which the code page
// leaves unassigned, is the control character U+0098.
const std::array<char16_t, 256>& Cp1251Characters();

// The byte of one UTF-16 character, nothing when the code page cannot hold
// it (also for either half of a surrogate pair).
std::optional<unsigned char> Cp1251Byte(char16_t ch);

// Maps A-Z, А-Я, Ё and the other capitals of the code page to their small
// forms; every other byte maps to itself.
const std::array<unsigned char, 256>& LowercaseTable();

inline unsigned char LowercaseByte(unsigned char c) {
    return LowercaseTable()[c];
}

std::string Lowercase(std::string_view text);

}  // namespace db
