/*
 * Converts between Windows-1251 bytes and QString one unit at a time; ToCp1251 and FitsCp1251 both
 * ask Cp1251Byte, so text that fits is converted with nothing replaced.
 */
#include "interchange/cp1251_text.h"

#include "database/format/cp1251_table.h"

namespace interchange {

QString FromCp1251(std::string_view bytes) {
    // Left uninitialized because the loop below writes each position exactly once.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    const auto& characters = db::Cp1251Characters();
    // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
    for (const char c : bytes) *out++ = QChar(characters[static_cast<unsigned char>(c)]);
    return text;
}

std::optional<unsigned char> Cp1251Byte(QChar ch) {
    return db::Cp1251Byte(ch.unicode());
}

std::string ToCp1251(const QString& text, std::size_t* replaced) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (const auto b = Cp1251Byte(ch)) {
            bytes.push_back(static_cast<char>(*b));
            continue;
        }
        // A whole surrogate pair is one character and becomes one '?'.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        // An unpaired surrogate also ends here, as one '?'.
        bytes.push_back('?');
        if (replaced) ++*replaced;
    }
    return bytes;
}

bool FitsCp1251(const QString& text) {
    for (const QChar ch : text) {
        if (!Cp1251Byte(ch)) return false;
    }
    return true;
}

}  // namespace interchange
