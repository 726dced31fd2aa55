/*
 * Builds the text that names the contacts about to be deleted. DeletionDetails() returns an empty
 * string for none, a sentence with name and number for one, and otherwise a count with the first
 * names. Named() and Shown() prepare the fields, and ContactsWord() picks the noun's form.
 */
#include "ui/main_window/deletion_details.h"

#include <QStringList>

#include "ui/common/cp1251_boundary.h"

namespace ui {
namespace {

// A name or number as the question shows it: a long one by its start.
constexpr std::size_t kShownLength = 60;

// Converts one byte more than is shown, so the extra character tells that the field goes on: 60
// bytes appear whole, 61 become 60 characters and an ellipsis.
QString Shown(const std::string& field) {
    // One byte a character in Windows-1251.
    QString text = FromCp1251(field.substr(0, kShownLength + 1));
    if (text.size() > static_cast<qsizetype>(kShownLength))
        text = text.left(static_cast<qsizetype>(kShownLength)) + QChar(0x2026);
    return text;
}

QString Named(const std::string& name) {
    return name.empty() ? QStringLiteral("без названия") : QStringLiteral("«%1»").arg(Shown(name));
}

}  // namespace

QString ContactsWord(std::size_t count) {
    const std::size_t lastTwo = count % 100;
    const std::size_t last = count % 10;
    // Tested before the last digit, which would mislead here: 12 and 112 take "контактов", while
    // 22 takes "контакта".
    if (lastTwo >= 11 && lastTwo <= 14) return QStringLiteral("контактов");
    if (last == 1) return QStringLiteral("контакт");
    if (last >= 2 && last <= 4) return QStringLiteral("контакта");
    return QStringLiteral("контактов");
}

QString DeletionDetails(const std::vector<db::Contact>& going) {
    if (going.empty()) return {};
    if (going.size() == 1) {
        const db::Contact& only = going.front();
        const QString number = only.phone.empty()
                                   ? QStringLiteral("без номера")
                                   : QStringLiteral("номер %1").arg(Shown(only.phone));
        return QStringLiteral("Будет удалён контакт %1, %2.").arg(Named(only.name), number);
    }
    QStringList names;
    for (std::size_t i = 0; i < going.size() && i < kNamesListed; ++i)
        names << Named(going[i].name);
    // The noun and the names go in with one arg() call, so a "%1" inside a name isn't taken for a
    // place to fill.
    QString text = QStringLiteral("Будут удалены %1 %2: %3")
                       .arg(going.size())
                       .arg(ContactsWord(going.size()), names.join(QStringLiteral(", ")));
    if (going.size() > kNamesListed)
        text += QStringLiteral(" и ещё %1").arg(going.size() - kNamesListed);
    return text + QLatin1Char('.');
}

}  // namespace ui
