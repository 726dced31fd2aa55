// What the contact table shows, as the main window keeps it: the contacts
// the last listing or search read (or a change wrote), and when the table
// shows a search result, the positions among them of the contacts found, in
// the order shown. The window owns this one value and hands it to editing,
// export and print.
//
// The contacts themselves stay in the database's buffer, which the table
// paints from: holding a copy of its own would keep the file twice in
// memory (the rows shown while the next read fills the buffer).
#pragma once

#include <cstddef>
#include <vector>

#include "database/format/contact_index.h"
#include "database/format/contact_list.h"

namespace ui {

class ShownContacts {
public:
    // `contacts` all listed; they must stay valid while they are shown.
    void TakeListing(const db::ContactList& contacts);
    // Of `contacts`, those at `matches` shown. Returns the indices shown
    // before, emptied, their room kept for the next search to fill.
    std::vector<db::ContactIndex> TakeResult(const db::ContactList& contacts,
                                             std::vector<db::ContactIndex> matches);
    // The table's rows were emptied from the first one on (New, Close):
    // nothing is listed. The contacts stay for rows that an emptying left
    // further down.
    void Clear();

    const db::ContactList& contacts() const { return contacts_ ? *contacts_ : none_; }
    const std::vector<db::ContactIndex>& matches() const { return matches_; }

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
    const db::ContactList* contacts_ = nullptr;
    std::vector<db::ContactIndex> matches_;
    static inline const db::ContactList none_{};
};

}  // namespace ui
