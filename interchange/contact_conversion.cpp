#include "interchange/contact_conversion.h"

#include "interchange/cp1251_text.h"

namespace interchange {
namespace {

// Control characters below the space and DEL, but TAB, which a field may
// hold. The C1 range stays: U+0098 is the character of the byte 0x98.
bool IsControl(QChar c) {
    return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F;
}

}  // namespace

std::string DatabaseField(const QString& text, std::size_t* replaced) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        clean += IsControl(c) ? QChar(u' ') : c;
    }
    return ToCp1251(clean, replaced);
}

void AddEntry(ImportResult& result, const ImportedEntry& entry) {
    QStringList phones;
    for (const QString& phone : entry.phones)
        if (!phone.isEmpty()) phones.push_back(phone);
    if (entry.name.trimmed().isEmpty() && phones.isEmpty()) {
        ++result.skipped;
        return;
    }
    const std::string name = DatabaseField(entry.name, &result.replaced);
    if (phones.isEmpty()) {
        result.contacts.push_back(name, std::string());
        return;
    }
    // The name is counted once however many numbers it goes with.
    for (const QString& phone : phones)
        result.contacts.push_back(name, DatabaseField(phone, &result.replaced));
}

}  // namespace interchange
