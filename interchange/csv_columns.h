// Which columns of a spreadsheet hold the names and which the numbers, and
// whether its first row names the columns: guessed from the headings that
// spreadsheets and contact programs write ("Имя", "Название", "Name",
// "Full Name", "Телефон", "Phone", "Phone 1 - Value", ...) or, without
// headings, from what the columns hold. A column holding the whole name is
// taken before one of the name's parts, and one with names in it before an
// empty one. The user may choose otherwise.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "interchange/csv_reader.h"

namespace interchange {

struct CsvColumns {
    int name = -1;            // -1: no name column
    std::vector<int> phones;  // every column a number is taken from
    // When not empty, the name is made of these columns, family name first,
    // a space between: a person's name as contact programs split it ("Last
    // Name", "First Name", "Middle Name"; "Фамилия", "Имя", "Отчество").
    // The `name` column then gives the name of a row whose parts are all
    // empty, such as a company's.
    std::vector<int> nameParts = {};

    friend bool operator==(const CsvColumns&, const CsvColumns&) = default;
};

struct CsvLayout {
    bool header = false;   // the first non-blank record names the columns
    int columnCount = 0;   // the most fields of any record
    QStringList headings;  // one per column: its heading, or "Столбец N"
    CsvColumns guess;
    std::vector<int> phoneColumns;  // the columns that look like numbers
};

bool IsNameHeading(const QString& heading);
bool IsPhoneHeading(const QString& heading);

// Digits with the usual marks of a number: "2-31-15", "+7 (495) 123-45-67".
bool LooksLikePhoneNumber(const QString& text);

CsvLayout GuessLayout(const std::vector<CsvRecord>& records);

}  // namespace interchange
