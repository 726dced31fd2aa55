// Readable expectations: contacts written as UTF-8 text, compared as the
// Windows-1251 bytes the database holds.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

#include "database/format/contact_list.h"
#include "interchange/cp1251_text.h"

namespace interchange::test {

struct Expected {
    const char* name;
    const char* phone;
};

inline db::ContactList Contacts(const std::vector<Expected>& entries) {
    db::ContactList list;
    for (const Expected& e : entries)
        list.push_back(ToCp1251(QString::fromUtf8(e.name)), ToCp1251(QString::fromUtf8(e.phone)));
    return list;
}

// The contacts as UTF-8 lines "name | phone", for readable failures.
inline std::vector<std::string> Lines(const db::ContactList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.size(); ++i)
        lines.push_back(
            (FromCp1251(list.name(i)) + QStringLiteral(" | ") + FromCp1251(list.phone(i)))
                .toStdString());
    return lines;
}

inline std::string Cp1251(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

}  // namespace interchange::test
