/*
 * Turns the table's view settings into store values and back, letting through only what passes its
 * checks. Texts and flags are read through ReadText, which takes strings alone; number lists
 * through ReadNumbers, which also takes a string list and checks length and range. A value that
 * fails a check comes back empty, while a failure of the store itself passes through as a
 * SettingsError.
 */
#include "settings/table_view_settings.h"

#include <QStringList>
#include <QVariant>
#include <algorithm>

#include "settings/settings_store.h"

namespace settings {
namespace {

const QString kFont = QStringLiteral("Font");
const QString kGridLines = QStringLiteral("GridLines");
const QString kAlternatingRows = QStringLiteral("AlternatingRows");
const QString kColumnWidths = QStringLiteral("ColumnWidths");
const QString kColumnOrder = QStringLiteral("ColumnOrder");

// No column is wider than this; a larger number was not written here.
constexpr int kWidestColumn = 100000;

std::optional<QString> ReadText(const QString& name) {
    const QVariant value = ReadStoredValue(name);
    // A font text such as "Sans,10" edited by hand without its quotes comes back from the INI file
    // as a list, and so reads as nothing.
    if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// The INI file keeps a flag as the text "true" or "false".
std::optional<bool> ReadFlag(const QString& name) {
    const std::optional<QString> text = ReadText(name);
    // An empty optional equals neither text, so a missing value falls through to nothing, as do
    // "True" and "1".
    if (text == QStringLiteral("true")) return true;
    if (text == QStringLiteral("false")) return false;
    return std::nullopt;
}

void WriteFlag(const QString& name, bool on) {
    WriteStoredValue(name, on ? QStringLiteral("true") : QStringLiteral("false"));
}

// Numbers written as one text "51,525,288". Edited by hand without its
// quotes, the INI file reads it as a list; that is the same numbers.
std::vector<int> ReadNumbers(const QString& name, int count, int least, int most) {
    const QVariant value = ReadStoredValue(name);
    QStringList parts;
    if (value.typeId() == QMetaType::QString) {
        parts = value.toString().split(QLatin1Char(','));
    } else if (value.typeId() == QMetaType::QStringList) {
        parts = value.toStringList();
    } else {
        return {};
    }
    // All or nothing: for a count of 3, "51,525" and "51,x,288" both give an empty vector, never a
    // shorter one.
    if (parts.size() != count) return {};
    std::vector<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < least || n > most) return {};
        numbers.push_back(n);
    }
    return numbers;
}

QString NumbersText(const std::vector<int>& numbers) {
    QStringList parts;
    for (const int n : numbers) parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

}  // namespace

std::optional<QString> ReadTableFont() {
    return ReadText(kFont);
}

void WriteTableFont(const QString& font) {
    WriteStoredValue(kFont, font);
}

std::optional<bool> ReadGridLines() {
    return ReadFlag(kGridLines);
}

void WriteGridLines(bool on) {
    WriteFlag(kGridLines, on);
}

std::optional<bool> ReadAlternatingRows() {
    return ReadFlag(kAlternatingRows);
}

void WriteAlternatingRows(bool on) {
    WriteFlag(kAlternatingRows, on);
}

std::vector<int> ReadColumnWidths(int count) {
    return ReadNumbers(kColumnWidths, count, 1, kWidestColumn);
}

std::vector<int> ReadColumnOrder(int count) {
    std::vector<int> order = ReadNumbers(kColumnOrder, count, 0, count - 1);
    // Every column exactly once.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // With three columns "2,0,1" sorts to 0, 1, 2 and passes; "0,0,2" is within range but has 0 at
    // place 1, so it reads as nothing.
    for (int i = 0; i < static_cast<int>(sorted.size()); ++i) {
        if (sorted[static_cast<std::size_t>(i)] != i) return {};
    }
    return order;
}

void WriteColumns(const std::vector<int>& widths, const std::vector<int>& order) {
    WriteStoredValue(kColumnWidths, NumbersText(widths));
    WriteStoredValue(kColumnOrder, NumbersText(order));
}

void ForgetColumns() {
    RemoveStoredValue(kColumnWidths);
    RemoveStoredValue(kColumnOrder);
}

}  // namespace settings
