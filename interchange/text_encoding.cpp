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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(View(bytes));
    return decoder.hasError() ? Encoding::Windows1251 : Encoding::Utf8;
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
