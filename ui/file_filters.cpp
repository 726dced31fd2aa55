/*
 * Builds the filter lists for the file dialogs and picks the entry that suits a file name. The
 * patterns are parsed out of the displayed filter strings, so those strings alone decide which
 * files fit. Each list ends with the catch-all filter, the fallback FilterFitting returns.
 */
#include "ui/file_filters.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ui {
namespace {

// The patterns between the brackets: "*.csv", "*.txt" of "(*.csv; *.txt)".
QStringList PatternsOf(const QString& filter) {
    // The last brackets count, so the description may hold brackets of its own.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return {};
    return filter.mid(open + 1, close - open - 1)
        .split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
}

bool Takes(const QString& filter, const QString& name) {
    for (const QString& pattern : PatternsOf(filter)) {
        if (pattern == QLatin1String("*.*")) continue;  // every file: only the last resort
        // The generated expression is anchored at both ends: "*.csv" takes "LIST.CSV" but not
        // "list.csv.bak".
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                                          QRegularExpression::CaseInsensitiveOption);
        if (wildcard.match(name).hasMatch()) return true;
    }
    return false;
}

}  // namespace

QStringList DatabaseFilters() {
    return {kDatabaseFilter, kAllFilesFilter};
}

QStringList ImportFilters() {
    return {kCsvFilter, kVCardFilter, kDatabaseFilter, kAllFilesFilter};
}

QStringList ExportFilters(const QString& suffix) {
    for (const QString& filter : {kCsvFilter, kVCardFilter, kXlsxFilter, kPdfFilter}) {
        // A made-up file name carries the suffix: "vcf" becomes "x.vcf", which kVCardFilter takes.
        if (Takes(filter, QStringLiteral("x.") + suffix)) return {filter, kAllFilesFilter};
    }
    return {kAllFilesFilter};
}

QString FilterFitting(const QString& path, const QStringList& filters) {
    // constLast() below needs a non-empty list.
    if (filters.isEmpty()) return {};
    const QString name = QFileInfo(path).fileName();
    if (!name.isEmpty()) {
        for (const QString& filter : filters)
            if (Takes(filter, name)) return filter;
    }
    return filters.constLast();
}

}  // namespace ui
