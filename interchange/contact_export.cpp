#include "interchange/contact_export.h"

#include <QString>

#include "interchange/cp1251_text.h"
#include "interchange/formula_guard.h"
#include "interchange/text_encoding.h"

namespace interchange {
namespace {

constexpr std::size_t kVCardLineBytes = 75;

// Guarded against formulas, then quoted when it must be, or when it was
// guarded, so that the apostrophe and what follows read as one cell.
QString CsvField(const QString& cell, QChar separator) {
    const QString text = GuardedCell(cell);
    const bool quote = text.contains(separator) || text.contains(u'"') || text.contains(u'\r') ||
                       text.contains(u'\n') || text.size() != cell.size();
    if (!quote) return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString VCardText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u',' || c == u';') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// Folds a content line after at most 75 bytes, at the start of a UTF-8
// character: CR LF and a space, which reading drops again.
void AppendFolded(std::string& out, const QString& line) {
    const std::string bytes = Utf8Bytes(line);
    std::size_t start = 0;
    std::size_t limit = kVCardLineBytes;
    while (bytes.size() - start > limit) {
        std::size_t cut = start + limit;
        while ((static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        out.append(bytes, start, cut - start).append("\r\n ");
        start = cut;
        limit = kVCardLineBytes - 1;  // the space counts
    }
    out.append(bytes, start, std::string::npos).append("\r\n");
}

}  // namespace

std::string CsvBytes(const db::ContactList& contacts, CsvFlavour flavour) {
    const bool utf8 = flavour == CsvFlavour::Utf8Comma;
    const QChar separator = utf8 ? u',' : u';';
    QString text = QStringLiteral("Название") + separator + QStringLiteral("Телефон\r\n");
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        text += CsvField(FromCp1251(contacts.name(i)), separator) + separator +
                CsvField(FromCp1251(contacts.phone(i)), separator) + QStringLiteral("\r\n");
    }
    // Everything came from Windows-1251, so nothing is replaced going back.
    return utf8 ? "\xEF\xBB\xBF" + Utf8Bytes(text) : ToCp1251(text);
}

std::string VCardBytes(const db::ContactList& contacts) {
    std::string out;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const QString name = VCardText(FromCp1251(contacts.name(i)));
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        AppendFolded(out, QStringLiteral("FN:") + name);
        AppendFolded(out, QStringLiteral("N:") + name + QStringLiteral(";;;;"));
        if (!contacts.phone(i).empty())
            AppendFolded(out, QStringLiteral("TEL:") + VCardText(FromCp1251(contacts.phone(i))));
        out += "END:VCARD\r\n";
    }
    return out;
}

}  // namespace interchange
