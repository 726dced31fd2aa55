// What a deletion from the table takes away, said before the user agrees:
// one contact by its name and number, or how many with the first few names.
#pragma once

#include <QString>
#include <vector>

#include "database/format/contact.h"

namespace ui {

// At most this many names are listed; the rest are counted.
inline constexpr std::size_t kNamesListed = 3;

QString DeletionDetails(const std::vector<db::Contact>& going);

// "контакт", "контакта" or "контактов", as a Russian count takes it.
QString ContactsWord(std::size_t count);

}  // namespace ui
