// The operations the crash tests kill a writer in, and what the database
// holds between them: shared by the tests and the writer program they start.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/format/contact_list.h"
#include "database/store/database_file.h"
#include "tests/database/contact_edit.h"

namespace crashtest {

using db::Contact;

inline constexpr int kBaseContacts = 1000;

// Operation i (from 1) adds contact i, except that every third deletes the
// contact the operation before it added. So contacts i % 3 == 1 stay, and a
// contact i % 3 == 2 lives until operation i + 1.
inline Contact Added(long i) {
    // Spread over the sorted file, so that adding moves records about.
    char name[48];
    std::snprintf(name, sizeof name, "\xca\xee\xed\xf2\xe0\xea\xf2 %05ld-%ld", (i * 7919) % 100000,
                  i);
    return {name, "8-800-" + std::to_string(i)};
}

inline void Run(long i, const std::string& path) {
    db::DatabaseFile file;
    file.Bind(path);
    if (i % 3 == 0)
        db::DeleteContacts(file, Added(i - 1).name);
    else
        db::AddContact(file, Added(i));
}

inline std::vector<Contact> Base() {
    std::vector<Contact> base;
    for (int k = 0; k < kBaseContacts; ++k)
        base.push_back(
            {"\xc1\xe0\xe7\xe0 " + std::to_string(100000 + k * 37 % 9973), std::to_string(k)});
    return base;
}

// The contacts after operation i, sorted as the file keeps them.
inline std::vector<Contact> State(long i) {
    std::vector<Contact> contacts = Base();
    for (long j = 1; j <= i; ++j)
        if (j % 3 == 1 || (j % 3 == 2 && j == i)) contacts.push_back(Added(j));
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const Contact& a, const Contact& b) { return a.name < b.name; });
    return contacts;
}

inline std::string Written(const std::vector<Contact>& contacts) {
    std::string bytes;
    for (const Contact& c : contacts) bytes += c.name + "\r\n" + c.phone + "\r\n";
    return bytes;
}

inline std::size_t Lost(const std::vector<Contact>& expected, const std::vector<Contact>& found) {
    std::size_t lost = 0;
    for (const Contact& c : expected)
        if (std::find(found.begin(), found.end(), c) == found.end()) ++lost;
    return lost;
}

}  // namespace crashtest
