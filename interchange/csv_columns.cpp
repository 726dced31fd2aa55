#include "interchange/csv_columns.h"

#include <QRegularExpression>
#include <algorithm>

namespace interchange {
namespace {

// Headings of a name column, best first: the first of them present wins.
const QStringList& NameHeadings() {
    static const QStringList headings = {
        QStringLiteral("название"),     QStringLiteral("наименование"),
        QStringLiteral("фио"),          QStringLiteral("ф.и.о."),
        QStringLiteral("ф. и. о."),     QStringLiteral("полное имя"),
        QStringLiteral("имя"),          QStringLiteral("контакт"),
        QStringLiteral("организация"),  QStringLiteral("full name"),
        QStringLiteral("display name"), QStringLiteral("name"),
        QStringLiteral("file as"),      QStringLiteral("organization name"),
        QStringLiteral("company"),
    };
    return headings;
}

QString Key(const QString& heading) {
    return heading.trimmed().toLower();
}

int NameHeadingRank(const QString& heading) {
    return static_cast<int>(NameHeadings().indexOf(Key(heading)));
}

// A heading with a word "phone" or "телефон...", "тел." or "номер", and not
// the label or type column that some programs put beside each number
// ("Phone 1 - Type", "Phone 1 - Label").
bool PhoneWords(const QString& key) {
    static const QRegularExpression words(
        QStringLiteral("\\b(phone|telephone|tel|mobile|телефон\\w*|тел|моб\\w*|номер)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression notNumber(QStringLiteral("\\b(type|label|тип)\\b"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    return words.match(key).hasMatch() && !notNumber.match(key).hasMatch();
}

// A row with a known heading and no number in it: "Телефон доверия;8-800"
// is a contact, not the headings.
bool LooksLikeHeader(const CsvRecord& first) {
    const auto& f = first.fields;
    return std::any_of(f.begin(), f.end(),
                       [](const QString& field) {
                           return IsNameHeading(field) || IsPhoneHeading(field);
                       }) &&
           std::none_of(f.begin(), f.end(), [](const QString& field) {
               return !field.trimmed().isEmpty() && LooksLikePhoneNumber(field);
           });
}

QString Field(const CsvRecord& record, int column) {
    return column < record.fields.size() ? record.fields.at(column) : QString();
}

// Columns whose values are mostly numbers, among the records given.
std::vector<int> NumberColumns(const std::vector<const CsvRecord*>& rows, int columns) {
    std::vector<int> found;
    for (int c = 0; c < columns; ++c) {
        int filled = 0;
        int numbers = 0;
        for (const CsvRecord* row : rows) {
            const QString value = Field(*row, c).trimmed();
            if (value.isEmpty()) continue;
            ++filled;
            if (LooksLikePhoneNumber(value)) ++numbers;
        }
        if (filled > 0 && numbers * 2 > filled) found.push_back(c);
    }
    return found;
}

}  // namespace

bool IsNameHeading(const QString& heading) {
    return NameHeadingRank(heading) >= 0;
}

bool IsPhoneHeading(const QString& heading) {
    return PhoneWords(Key(heading));
}

bool LooksLikePhoneNumber(const QString& text) {
    // Google Contacts puts several numbers into one cell, " ::: " between.
    static const QRegularExpression number(QStringLiteral("^\\+?[\\d(][\\d ()\\-./]*\\d$|^\\d$"));
    const QStringList parts = text.trimmed().split(QStringLiteral(" ::: "));
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return number.match(part.trimmed()).hasMatch(); });
}

CsvLayout GuessLayout(const std::vector<CsvRecord>& records) {
    CsvLayout layout;
    std::vector<const CsvRecord*> rows;
    for (const CsvRecord& record : records) {
        if (record.blank()) continue;
        rows.push_back(&record);
        layout.columnCount = std::max(layout.columnCount, static_cast<int>(record.fields.size()));
    }
    if (rows.empty()) return layout;

    const std::vector<const CsvRecord*> data(rows.begin() + 1, rows.end());
    layout.phoneColumns = NumberColumns(data.empty() ? rows : data, layout.columnCount);
    layout.header = LooksLikeHeader(*rows.front());
    // Without a known heading, a first row whose text stands where numbers
    // stand below it names the columns.
    if (!layout.header && !data.empty()) {
        for (int c : layout.phoneColumns) {
            const QString value = Field(*rows.front(), c).trimmed();
            if (!value.isEmpty() && !LooksLikePhoneNumber(value)) layout.header = true;
        }
    }
    if (!layout.header) layout.phoneColumns = NumberColumns(rows, layout.columnCount);

    for (int c = 0; c < layout.columnCount; ++c) {
        const QString heading = layout.header ? Field(*rows.front(), c).trimmed() : QString();
        layout.headings.push_back(heading.isEmpty() ? QStringLiteral("Столбец %1").arg(c + 1)
                                                    : heading);
    }

    CsvColumns& guess = layout.guess;
    if (layout.header) {
        int bestRank = -1;
        for (int c = 0; c < layout.columnCount; ++c) {
            const QString heading = Field(*rows.front(), c);
            const int rank = NameHeadingRank(heading);
            if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
                bestRank = rank;
                guess.name = c;
            }
            if (IsPhoneHeading(heading)) guess.phones.push_back(c);
        }
    }
    if (guess.phones.empty()) guess.phones = layout.phoneColumns;
    if (guess.name < 0) {
        for (int c = 0; c < layout.columnCount; ++c) {
            if (std::find(guess.phones.begin(), guess.phones.end(), c) == guess.phones.end()) {
                guess.name = c;
                break;
            }
        }
    }
    return layout;
}

}  // namespace interchange
