/*
 * Builds the workbook in a temporary folder through libxlsxwriter's C interface, then reads the
 * finished file back into a string. XlsxBytes checks the row limit, opens the Workbook, lets
 * WriteSheet fill it, closes it and only then reads, because the file is complete only after
 * closing. Names and numbers come in as CP1251 and go to the library as UTF-8. Failures found on
 * the way end in Fail, whose exception leaves the clean-up to the destructors.
 */
#include "interchange/xlsx_export.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

#include "interchange/cp1251_text.h"

namespace interchange {
namespace {

// Column widths in characters: wide enough for the heading, not so wide a
// single long name pushes the numbers off the screen.
constexpr double kMinWidth = 12;
constexpr double kMaxWidth = 80;

[[noreturn]] void Fail(const QString& problem) {
    throw std::runtime_error(
        QStringLiteral("Не удалось записать книгу Excel: %1").arg(problem).toStdString());
}

QByteArray CellText(std::string_view field) {
    // CP1251 has one byte per character, so cutting before the conversion keeps letters whole; in
    // UTF-8 a Cyrillic letter takes two bytes and the same limit would cut too early.
    return FromCp1251(field.substr(0, kXlsxMaxCellCharacters)).toUtf8();
}

// Adds two characters of margin, then applies the bounds: 5 gives 12, 20 gives 22, 100 gives 80.
double Width(std::size_t characters) {
    return std::clamp(static_cast<double>(characters) + 2, kMinWidth, kMaxWidth);
}

// Closes the workbook once, also when a step before throws.
class Workbook {
public:
    Workbook(const QByteArray& path, const QByteArray& tmpdir) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmpdir.constData());
        book_ = workbook_new_opt(path.constData(), &options);
        if (!book_) Fail(QStringLiteral("нет памяти или места во временной папке."));
    }
    ~Workbook() {
        if (book_) workbook_close(book_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return book_; }
    void Close() {
        const lxw_error error = workbook_close(book_);
        // workbook_close frees the workbook even when it reports an error, so the pointer is
        // cleared before Fail can throw; otherwise the destructor would close it again.
        book_ = nullptr;
        if (error != LXW_NO_ERROR) Fail(QString::fromUtf8(lxw_strerror(error)));
    }

private:
    lxw_workbook* book_ = nullptr;
};

void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) Fail(QString::fromUtf8(lxw_strerror(error)));
}

void WriteSheet(lxw_workbook* book, const db::ContactList& contacts) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, QStringLiteral("Телефоны").toUtf8());
    if (!sheet) Fail(QStringLiteral("не удалось добавить лист."));
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* heading = workbook_add_format(book);
    format_set_num_format(heading, "@");
    format_set_bold(heading);

    // Constant-memory mode writes row by row: the columns come first.
    const QString headings[2] = {QStringLiteral("Название"), QStringLiteral("Телефон")};
    // Starting from the headings gives an empty list its widths too.
    std::size_t widest[2] = {static_cast<std::size_t>(headings[0].size()),
                             static_cast<std::size_t>(headings[1].size())};
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        widest[0] = std::max(widest[0], std::min(contacts.name(i).size(), kXlsxMaxCellCharacters));
        widest[1] = std::max(widest[1], std::min(contacts.phone(i).size(), kXlsxMaxCellCharacters));
    }
    for (lxw_col_t c = 0; c < 2; ++c)
        Check(worksheet_set_column(sheet, c, c, Width(widest[c]), text));
    worksheet_freeze_panes(sheet, 1, 0);
    // Printed from Excel: A4, as wide as the page, the heading on every
    // page and the cells ruled, as a phone list on a wall is.
    worksheet_set_paper(sheet, 9);
    worksheet_fit_to_pages(sheet, 1, 0);
    Check(worksheet_repeat_rows(sheet, 0, 0));
    worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);
    const auto lastRow = static_cast<lxw_row_t>(contacts.size());
    Check(worksheet_autofilter(sheet, 0, 0, lastRow, 1));

    for (lxw_col_t c = 0; c < 2; ++c)
        Check(worksheet_write_string(sheet, 0, c, headings[c].toUtf8().constData(), heading));
    // Rows must go in ascending order, since this mode cannot return to a row already flushed;
    // contact 0 lands in row 1, under the heading.
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const auto row = static_cast<lxw_row_t>(i + 1);
        Check(worksheet_write_string(sheet, row, 0, CellText(contacts.name(i)).constData(), text));
        Check(worksheet_write_string(sheet, row, 1, CellText(contacts.phone(i)).constData(), text));
    }
}

}  // namespace

std::string XlsxBytes(const db::ContactList& contacts) {
    // The heading takes a row, so 1048575 contacts are the most that pass; this also keeps the
    // later casts to lxw_row_t in range.
    if (contacts.size() + 1 > kXlsxMaxRows)
        Fail(QStringLiteral("на листе Excel помещается не больше %1 контактов, а их %2. "
                            "Экспортируйте часть справочника (результат поиска).")
                 .arg(kXlsxMaxRows - 1)
                 .arg(contacts.size()));
    const QTemporaryDir folder;
    if (!folder.isValid()) Fail(QStringLiteral("не удалось создать временную папку."));
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("book.xlsx")));
    // Declared after folder and so destroyed before it: on an exception the workbook is closed
    // while its folder still exists.
    Workbook book(path, QFile::encodeName(folder.path()));
    WriteSheet(book.get(), contacts);
    book.Close();
    // Qt's file, which knows the system's file names, reads it back.
    QFile written(folder.filePath(QStringLiteral("book.xlsx")));
    if (!written.open(QIODevice::ReadOnly)) Fail(written.errorString());
    const QByteArray bytes = written.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace interchange
