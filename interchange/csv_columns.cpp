#include "interchange/csv_columns.h"

#include <QRegularExpression>
#include <algorithm>

namespace interchange {
namespace {

#ifdef Q_OS_WIN
// The headings are matched on the import's reading thread too. With the
// regular expressions' JIT, Qt keeps a JIT stack per thread, and freeing it
// when a thread ends crashes under MinGW's thread-local storage (seen as
// pcre2_jit_stack_free at the end of the reading thread). The interpreter
// keeps no such stack, and the few headings matched need no JIT. Set before
// main, ahead of Qt's first look at it.
const bool kRegexJitOff = [] {
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
    return true;
}();
#endif

// Headings of a name column, best first: the first of them present wins.
// Those from "имя" on may hold a part of a person's name or no person's
// name at all, and give way to a name made of its parts.
const QStringList& NameHeadings() {
    static const QStringList headings = {
        QStringLiteral("название"),  QStringLiteral("наименование"),
        QStringLiteral("фио"),       QStringLiteral("ф.и.о."),
        QStringLiteral("ф. и. о."),  QStringLiteral("полное имя"),
        QStringLiteral("full name"), QStringLiteral("display name"),
        QStringLiteral("name"),      QStringLiteral("имя"),
        QStringLiteral("контакт"),   QStringLiteral("организация"),
        QStringLiteral("file as"),   QStringLiteral("organization name"),
        QStringLiteral("company"),
    };
    return headings;
}
// The rank of the first heading that gives way to a name made of parts.
int FirstPartlyNameRank() {
    static const int rank = static_cast<int>(NameHeadings().indexOf(QStringLiteral("имя")));
    return rank;
}

// Headings of the parts of a person's name, in the order they are joined.
const std::vector<QStringList>& NamePartHeadings() {
    static const std::vector<QStringList> parts = {
        {QStringLiteral("фамилия"), QStringLiteral("last name"), QStringLiteral("family name"),
         QStringLiteral("surname")},
        {QStringLiteral("имя"), QStringLiteral("first name"), QStringLiteral("given name")},
        {QStringLiteral("отчество"), QStringLiteral("middle name"),
         QStringLiteral("additional name")},
    };
    return parts;
}

QString Key(const QString& heading) {
    return heading.trimmed().toLower();
}

int NameHeadingRank(const QString& heading) {
    return static_cast<int>(NameHeadings().indexOf(Key(heading)));
}

bool IsNamePartHeading(const QString& heading) {
    const auto& parts = NamePartHeadings();
    return std::any_of(parts.begin(), parts.end(),
                       [&heading](const QStringList& part) { return part.contains(Key(heading)); });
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

// A fax, telex or pager column: its numbers are no phone of the contact,
// unless its heading names a phone too ("Телефон/факс").
bool IsFaxHeading(const QString& heading) {
    static const QRegularExpression words(
        QStringLiteral("\\b(fax|факс|telex|телекс|pager|пейджер)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    return words.match(Key(heading)).hasMatch() && !IsPhoneHeading(heading);
}

// A row with a known heading and no number in it: "Телефон доверия;8-800"
// is a contact, not the headings.
bool LooksLikeHeader(const CsvRecord& first) {
    const auto& f = first.fields;
    return std::any_of(f.begin(), f.end(),
                       [](const QString& field) {
                           return IsNameHeading(field) || IsNamePartHeading(field) ||
                                  IsPhoneHeading(field);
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

bool Filled(const std::vector<const CsvRecord*>& rows, int column) {
    return std::any_of(rows.begin(), rows.end(), [column](const CsvRecord* row) {
        return !Field(*row, column).trimmed().isEmpty();
    });
}

// The best ranked column with a name heading, one with names in it before
// an empty one; -1 when no heading is a name's.
int BestNameColumn(const CsvRecord& headings, const std::vector<const CsvRecord*>& data) {
    int best = -1;
    std::pair<bool, int> bestKey;
    for (int c = 0; c < headings.fields.size(); ++c) {
        const int rank = NameHeadingRank(headings.fields.at(c));
        if (rank < 0) continue;
        const std::pair<bool, int> key(!Filled(data, c), rank);
        if (best < 0 || key < bestKey) {
            best = c;
            bestKey = key;
        }
    }
    return best;
}

// The columns of a person's name split into parts, family name first:
// nothing unless there is a family name column with names in it.
std::vector<int> NameParts(const CsvRecord& headings, const std::vector<const CsvRecord*>& data) {
    std::vector<int> parts;
    for (const QStringList& part : NamePartHeadings()) {
        const auto& f = headings.fields;
        const auto found = std::find_if(f.begin(), f.end(), [&part](const QString& heading) {
            return part.contains(Key(heading));
        });
        if (found != f.end())
            parts.push_back(static_cast<int>(found - f.begin()));
        else if (parts.empty())
            return {};
    }
    if (!Filled(data, parts.front())) return {};
    return parts;
}

// The columns the headings name: the best name column, or a name made of
// its parts when no heading names a whole name with names below it, and
// every number column.
CsvColumns ColumnsOfHeadings(const CsvRecord& headings, const std::vector<const CsvRecord*>& data,
                             int columnCount) {
    CsvColumns columns;
    columns.name = BestNameColumn(headings, data);
    for (int c = 0; c < columnCount; ++c)
        if (IsPhoneHeading(Field(headings, c))) columns.phones.push_back(c);
    if (columns.name < 0 ||
        NameHeadingRank(Field(headings, columns.name)) >= FirstPartlyNameRank() ||
        !Filled(data, columns.name)) {
        std::vector<int> parts = NameParts(headings, data);
        if (parts.size() == 1) columns.name = parts.front();
        if (parts.size() > 1) columns.nameParts = std::move(parts);
    }
    return columns;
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
    if (layout.header) guess = ColumnsOfHeadings(*rows.front(), data, layout.columnCount);
    if (guess.phones.empty()) {
        for (int c : layout.phoneColumns)
            if (!layout.header || !IsFaxHeading(Field(*rows.front(), c))) guess.phones.push_back(c);
    }
    if (guess.name < 0 && guess.nameParts.empty()) {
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
