/*
 * The kind decides how the borrowed contacts are read: all in order, through the positions in
 * matches_, or as no rows.
 */
#include "ui/table/shown_contacts.h"

#include <utility>

namespace ui {

void ShownContacts::TakeListing(const db::ContactList& contacts) {
    contacts_ = &contacts;
    matches_.clear();
    kind_ = Kind::Listing;
}

std::vector<db::ContactIndex> ShownContacts::TakeResult(const db::ContactList& contacts,
                                                        std::vector<db::ContactIndex> matches) {
    // Moved out first, or the assignment below would lose the old buffer.
    std::vector<db::ContactIndex> before = std::move(matches_);
    before.clear();
    contacts_ = &contacts;
    matches_ = std::move(matches);
    kind_ = Kind::Result;
    return before;
}

void ShownContacts::Clear() {
    // size() is 0 from here, though contacts() and matches() still return what they held.
    kind_ = Kind::Nothing;
}

std::size_t ShownContacts::size() const {
    switch (kind_) {
        case Kind::Listing:
            return contacts().size();
        case Kind::Result:
            return matches_.size();
        case Kind::Nothing:
            break;
    }
    return 0;
}

bool ShownContacts::IsSearchResult() const {
    // Of 10 contacts, 3 found give true; 0 or 10 found give false.
    return kind_ == Kind::Result && !matches_.empty() && matches_.size() < contacts().size();
}

db::ContactList ShownContacts::Rows() const {
    if (kind_ == Kind::Listing) return contacts();
    db::ContactList rows;
    if (kind_ != Kind::Result) return rows;
    // A list that a failed read emptied has none of them left.
    const db::ContactList& all = contacts();
    // Positions past the end are skipped, so the copy can be shorter than size().
    for (const std::size_t i : matches_)
        if (i < all.size()) rows.push_back(all.name(i), all.phone(i));
    return rows;
}

}  // namespace ui
