/*
 * Holds one list of contacts and, for a search result, positions into it. kind_ decides which of
 * the two the row count and the copied rows come from.
 */
#include "ui/shown_contacts.h"

#include <utility>

#include "database/directory.h"

namespace ui {

void ShownContacts::TakeListing(db::Directory& database) {
    database.HandOverContacts(contacts_);
    matches_.clear();
    kind_ = Kind::Listing;
}

// The matches must be positions in the list taken over here, since Rows uses them as indexes
// unchecked.
void ShownContacts::TakeResult(db::Directory& database, std::vector<std::size_t> matches) {
    database.HandOverContacts(contacts_);
    matches_ = std::move(matches);
    kind_ = Kind::Result;
}

void ShownContacts::Clear() {
    kind_ = Kind::Nothing;
}

std::size_t ShownContacts::size() const {
    switch (kind_) {
        case Kind::Listing:
            return contacts_.size();
        case Kind::Result:
            return matches_.size();
        case Kind::Nothing:
            break;
    }
    return 0;
}

// Of 10 contacts, 3 matches give true; 0 or 10 give false.
bool ShownContacts::IsSearchResult() const {
    return kind_ == Kind::Result && !matches_.empty() && matches_.size() < contacts_.size();
}

db::ContactList ShownContacts::Rows() const {
    if (kind_ == Kind::Listing) return contacts_;
    db::ContactList rows;
    if (kind_ == Kind::Result)
        for (const std::size_t i : matches_) rows.push_back(contacts_.name(i), contacts_.phone(i));
    return rows;
}

}  // namespace ui
