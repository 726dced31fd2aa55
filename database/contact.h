// A contact and the list that every whole-file operation fills.
//
// Fields are Windows-1251 byte strings exactly as they stand in the database
// file: no conversion, no line breaks, either may be empty, no length limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct Contact {
    std::string name;
    std::string phone;

    friend bool operator==(const Contact&, const Contact&) = default;
};

// Contacts in file order, indexed from 0, with no capacity limit.
//
// The bytes of all fields live in one arena and each contact is a small
// record pointing into it, so a million contacts cost little more than the
// file they came from and reordering (sort, delete) moves records, not bytes.
class ContactList {
public:
    ContactList() = default;

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    std::string_view name(std::size_t i) const {
        const Record& r = records_[i];
        return {arena_.data() + r.offset, r.nameLength};
    }
    std::string_view phone(std::size_t i) const {
        const Record& r = records_[i];
        return {arena_.data() + r.offset + r.nameLength, r.phoneLength};
    }
    Contact at(std::size_t i) const { return {std::string(name(i)), std::string(phone(i))}; }

    void push_back(std::string_view name, std::string_view phone);
    void push_back(const Contact& c) { push_back(c.name, c.phone); }

    // Room for about `bytes` of field text and `contacts` records.
    void reserve(std::size_t bytes, std::size_t contacts);

    // Takes `bytes` (a database file read whole) as the arena, so that a
    // file of one huge line needs no second copy of it. Until
    // finish_adopting, push_back moves each field down behind the fields
    // before it, within the same bytes; every field pushed must lie at or
    // after that place (as the parser's views of those bytes do, fields
    // being never longer than the lines they come from) or outside them.
    void adopt(std::string&& bytes);
    std::string_view adopted() const { return arena_; }
    void finish_adopting();

    // Keeps the contacts whose positions are listed, in the listed order.
    // Positions may repeat; the arena is shared, not copied per contact.
    void reorder(const std::vector<std::size_t>& positions);

    // Removes every contact for which keep(name, phone) is false, keeping order.
    template <class Pred>
    void keep_if(Pred keep) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (keep(name(i), phone(i))) records_[out++] = records_[i];
        records_.resize(out);
    }

    void swap(std::size_t a, std::size_t b) { std::swap(records_[a], records_[b]); }

    std::vector<Contact> to_vector() const;
    static ContactList from(const std::vector<Contact>& contacts);

    friend bool operator==(const ContactList& a, const ContactList& b);

private:
    struct Record {
        std::uint64_t offset;
        std::uint32_t nameLength;
        std::uint32_t phoneLength;
    };
    std::string arena_;
    std::vector<Record> records_;
    bool adopting_ = false;
    std::size_t used_ = 0;  // of the adopted arena, while adopting
};

}  // namespace db
