#include "interchange/formula_guard.h"

#include <algorithm>

namespace interchange {
namespace {

constexpr QChar kApostrophe = u'\'';

bool StartsFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// A sign and digits, spaces, brackets, dashes, dots and slashes: what a
// phone number is made of, and nothing a formula could call or refer to.
bool IsPlainNumber(const QString& cell) {
    if (cell.isEmpty() || (cell.front() != u'+' && cell.front() != u'-')) return false;
    return std::all_of(cell.begin(), cell.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u' ' || c == u'(' || c == u')' || c == u'-' ||
               c == u'.' || c == u'/' || c == u'+';
    });
}

// Whether the cell, after any apostrophes, begins a formula.
bool ApostrophesBeforeFormula(const QString& cell, qsizetype& apostrophes) {
    apostrophes = 0;
    while (apostrophes < cell.size() && cell.at(apostrophes) == kApostrophe) ++apostrophes;
    return apostrophes < cell.size() && StartsFormula(cell.at(apostrophes));
}

}  // namespace

QString GuardedCell(const QString& cell) {
    qsizetype apostrophes = 0;
    if (!ApostrophesBeforeFormula(cell, apostrophes)) return cell;
    if (apostrophes == 0 && IsPlainNumber(cell)) return cell;
    return kApostrophe + cell;
}

QString UnguardedCell(const QString& cell) {
    qsizetype apostrophes = 0;
    if (!ApostrophesBeforeFormula(cell, apostrophes) || apostrophes == 0) return cell;
    return cell.mid(1);
}

}  // namespace interchange
