#include "interchange/text_encoding.h"

#include <QByteArray>
#include <QStringDecoder>

#include "interchange/cp1251_text.h"

namespace interchange {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

QByteArrayView View(std::string_view bytes) {
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString EncodingName(Encoding encoding) {
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8")
                                      : QStringLiteral("Windows-1251 (кириллица)");
}

bool HasUtf8Bom(std::string_view bytes) {
    return bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
}

Encoding DetectEncoding(std::string_view bytes) {
    if (HasUtf8Bom(bytes)) return Encoding::Utf8;
    // Checked in place: decoding a large file only to look would double it.
    return IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1251;
}

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80;  // the bounds of the second byte
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) low = 0xA0;   // overlong
            if (b == 0xED) high = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) low = 0x90;   // overlong
            if (b == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (end - p <= more) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += more + 1;
    }
    return true;
}

QString DecodePart(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Windows1251) return FromCp1251(bytes);
    // fromUtf8 is the fast one, and drops a mark at the start: kept here.
    if (HasUtf8Bom(bytes)) return QChar(0xFEFF) + QString::fromUtf8(View(bytes.substr(3)));
    return QString::fromUtf8(View(bytes));
}

QString Decode(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Windows1251) return FromCp1251(bytes);
    // One mark is dropped here, and only one: a second one is text.
    if (HasUtf8Bom(bytes)) bytes.remove_prefix(kUtf8Bom.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(View(bytes));
}

std::string Utf8Bytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace interchange
