#include <cstring>
#include <stdexcept>

#include "database/contact.h"

namespace db {

void ContactList::push_back(std::string_view name, std::string_view phone) {
    constexpr std::size_t kMaxField = UINT32_MAX;
    if (name.size() > kMaxField || phone.size() > kMaxField)
        throw std::length_error("contact field longer than 4 GiB");
    const std::size_t at = adopting_ ? used_ : arena_.size();
    records_.push_back(
        {at, static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(phone.size())});
    if (!adopting_) {
        arena_.append(name);
        arena_.append(phone);
        return;
    }
    // Moving the name down cannot reach the phone's bytes: they follow the
    // name's line in the file.
    if (!name.empty()) std::memmove(arena_.data() + at, name.data(), name.size());
    if (!phone.empty()) std::memmove(arena_.data() + at + name.size(), phone.data(), phone.size());
    used_ = at + name.size() + phone.size();
}

void ContactList::adopt(std::string&& bytes) {
    arena_ = std::move(bytes);
    records_.clear();
    adopting_ = true;
    used_ = 0;
}

void ContactList::finish_adopting() {
    arena_.resize(used_);
    adopting_ = false;
}

void ContactList::reserve(std::size_t bytes, std::size_t contacts) {
    arena_.reserve(bytes);
    records_.reserve(contacts);
}

void ContactList::reorder(const std::vector<std::size_t>& positions) {
    std::vector<Record> reordered;
    reordered.reserve(positions.size());
    for (std::size_t p : positions) reordered.push_back(records_.at(p));
    records_ = std::move(reordered);
}

std::vector<Contact> ContactList::to_vector() const {
    std::vector<Contact> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back(at(i));
    return out;
}

ContactList ContactList::from(const std::vector<Contact>& contacts) {
    ContactList list;
    for (const Contact& c : contacts) list.push_back(c);
    return list;
}

bool operator==(const ContactList& a, const ContactList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.name(i) != b.name(i) || a.phone(i) != b.phone(i)) return false;
    return true;
}

}  // namespace db
