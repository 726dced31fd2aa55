// Windows-1251 lower-casing, one byte to one byte.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace db {

// Maps A-Z, А-Я, Ё and the other capitals of the code page to their small
// forms; every other byte maps to itself.
const std::array<unsigned char, 256>& LowercaseTable();

inline unsigned char LowercaseByte(unsigned char c) {
    return LowercaseTable()[c];
}

std::string Lowercase(std::string_view text);

}  // namespace db
