// The file dialogs' filters, written as Windows writes them, and which of
// them fits a file.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

inline const QString kDatabaseFilter = QStringLiteral("База данных (*.dat)");
inline const QString kCsvFilter = QStringLiteral("Таблица CSV (*.csv; *.txt)");
inline const QString kVCardFilter = QStringLiteral("vCard (*.vcf; *.vcard)");
inline const QString kXlsxFilter = QStringLiteral("Книга Excel (*.xlsx)");
inline const QString kPdfFilter = QStringLiteral("Документ PDF (*.pdf)");
inline const QString kAllFilesFilter = QStringLiteral("Все файлы (*.*)");

// "Открыть" and "Сохранить как": databases, then every file.
QStringList DatabaseFilters();
// "Импорт…": every format the import reads.
QStringList ImportFilters();
// "Экспорт…" to a file with `suffix` ("csv", "vcf", "xlsx", "pdf"): its format's
// filter, then every file.
QStringList ExportFilters(const QString& suffix);

// The first of `filters` whose patterns take the file's name; the last one
// ("Все файлы") when none does or the name is empty.
QString FilterFitting(const QString& path, const QStringList& filters);

}  // namespace ui
