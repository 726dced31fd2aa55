// What the contact table shows, as the main window keeps it: the contacts
// the last listing or search read (or a change wrote), and when the table
// shows a search result, the positions among them of the contacts found, in
// the order shown. The window owns this one value; the table's rows point
// into it, and editing, export and print are handed it.
#pragma once

#include <cstddef>
#include <vector>

#include "database/contact_list.h"

namespace db {
class Directory;
}

namespace ui {

class ShownContacts {
public:
    // The contacts the database's last operation left, every one of them
    // listed. They are taken over without a copy; the database gets the
    // room of the contacts shown before for its next read.
    void TakeListing(db::Directory& database);
    // The same, of which the contacts at `matches` are shown.
    void TakeResult(db::Directory& database, std::vector<std::size_t> matches);
    // The table's rows were emptied from the first one on (New, Close):
    // nothing is listed. The contacts stay for rows that an emptying left
    // further down.
    void Clear();

    const db::ContactList& contacts() const { return contacts_; }
    const std::vector<std::size_t>& matches() const { return matches_; }

    // The number of rows listed.
    std::size_t size() const;
    // A search result that leaves out some of the contacts it searched; a
    // result holding every contact shows the whole database.
    bool IsSearchResult() const;
    // The contacts of the rows, in their order, as a list of their own.
    db::ContactList Rows() const;

private:
    enum class Kind { Nothing, Listing, Result };
    Kind kind_ = Kind::Nothing;
    db::ContactList contacts_;
    std::vector<std::size_t> matches_;
};

}  // namespace ui
