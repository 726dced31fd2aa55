// Readable test texts: a UTF-8 literal turned into the Windows-1251 bytes
// the database holds, through the core's table of the code page.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "database/format/cp1251_table.h"

namespace db::test {

inline std::string Windows1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // Every character of the code page is in the BMP: one to three bytes.
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                                           : 0;
        if (length == 0 || i + length > utf8.size())
            throw std::invalid_argument("not a UTF-8 text of the code page");
        char32_t code = length == 1 ? lead : lead & (length == 2 ? 0x1Fu : 0x0Fu);
        for (std::size_t k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += length;
        const auto byte = Cp1251Byte(static_cast<char16_t>(code));
        if (!byte) throw std::invalid_argument("character outside the code page");
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

}  // namespace db::test
