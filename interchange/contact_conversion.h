// What an imported file gives, turned into contacts the database can hold.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>

#include "database/format/contact_list.h"

namespace interchange {

// One row of a spreadsheet or one card: a name and its numbers, any count.
struct ImportedEntry {
    QString name;
    QStringList phones;
};

// The contacts in Windows-1251, in the file's order, as they will be added.
struct ImportResult {
    db::ContactList contacts;
    std::size_t skipped = 0;   // rows or cards with neither name nor number
    std::size_t replaced = 0;  // characters Windows-1251 has not, now '?'
};

// The bytes of a field: a line break (CR LF, CR or LF) and any other control
// character becomes one space, since a line break would split the record
// and a byte 26 would end the file's data; then each character the code
// page has not becomes '?' and is counted in `replaced`.
std::string DatabaseField(const QString& text, std::size_t* replaced);

// Adds one contact per number of the entry, or one with an empty number
// when it has none; an entry with neither a name nor a number is skipped.
void AddEntry(ImportResult& result, const ImportedEntry& entry);

}  // namespace interchange
