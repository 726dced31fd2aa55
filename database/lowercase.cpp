#include "database/lowercase.h"

namespace db {

namespace {

// The small form of every Windows-1251 capital, as the system's ANSI
// lower-casing gives it; the code page has no capital whose small form lies
// outside it, so the mapping keeps one byte per character.
constexpr std::array<unsigned char, 256> MakeLowercaseTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<unsigned char>(b - 'A' + 'a');
    for (int b = 0xC0; b <= 0xDF; ++b) table[b] = static_cast<unsigned char>(b + 0x20);
    constexpr unsigned char kOtherCapitals[][2] = {
        {0x80, 0x90},  // Ђ ђ
        {0x81, 0x83},  // Ѓ ѓ
        {0x8A, 0x9A},  // Љ љ
        {0x8C, 0x9C},  // Њ њ
        {0x8D, 0x9D},  // Ќ ќ
        {0x8E, 0x9E},  // Ћ ћ
        {0x8F, 0x9F},  // Џ џ
        {0xA1, 0xA2},  // Ў ў
        {0xA3, 0xBC},  // Ј ј
        {0xA5, 0xB4},  // Ґ ґ
        {0xA8, 0xB8},  // Ё ё
        {0xAA, 0xBA},  // Є є
        {0xAF, 0xBF},  // Ї ї
        {0xB2, 0xB3},  // І і
        {0xBD, 0xBE},  // Ѕ ѕ
    };
    for (const auto& pair : kOtherCapitals) table[pair[0]] = pair[1];
    return table;
}

constexpr std::array<unsigned char, 256> kLowercase = MakeLowercaseTable();

}  // namespace

const std::array<unsigned char, 256>& LowercaseTable() {
    return kLowercase;
}

std::string Lowercase(std::string_view text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(kLowercase[static_cast<unsigned char>(text[i])]);
    return out;
}

}  // namespace db
