// Readable test texts: a UTF-8 literal of ASCII and Russian letters turned
// into the Windows-1251 bytes the database holds.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace db::test {

inline std::string Windows1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        unsigned code = 0;
        if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            code = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            code = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            i += 3;
        } else {
            throw std::invalid_argument("not a UTF-8 text of Russian letters");
        }
        if (code >= 0x410 && code <= 0x44F)
            out.push_back(static_cast<char>(code - 0x410 + 0xC0));
        else if (code == 0x401)
            out.push_back('\xA8');  // Ё
        else if (code == 0x451)
            out.push_back('\xB8');  // ё
        else if (code == 0x2116)
            out.push_back('\xB9');  // №
        else
            throw std::invalid_argument("character outside the test alphabet");
    }
    return out;
}

}  // namespace db::test
