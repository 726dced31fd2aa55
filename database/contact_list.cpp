/*
 * Keeps contacts as records of offset and lengths over one buffer, where a contact's bytes are
 * name CR LF phone CR LF. Adding and replacing append bytes, while erasing and reordering touch
 * the records alone, so the buffer can hold bytes that no record points to. inByteOrder_ tells
 * IsWrittenForm whether the records can still follow the buffer. For reading, StorageForReading
 * hands out the buffer, and once it is filled IndexWrittenForm builds the records over it.
 */
#include "database/contact_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "database/byte_scan.h"

namespace db {

namespace {
constexpr std::size_t kMaxField = std::numeric_limits<std::uint32_t>::max();
}

void ContactList::push_back(std::string_view name, std::string_view phone) {
    if (name.size() > kMaxField || phone.size() > kMaxField)
        throw std::length_error("contact field longer than 4 GiB");
    // The offset is taken before the appends, so it is where the name will start: Ann and 12 in an
    // empty list give offset 0 and 9 bytes, and the next contact starts at 9.
    records_.push_back({bytes_.size(), static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(phone.size())});
    bytes_.Append(name);
    bytes_.Append("\r\n");
    bytes_.Append(phone);
    bytes_.Append("\r\n");
}

void ContactList::ReplaceAt(std::size_t i, std::string_view name, std::string_view phone) {
    if (i >= records_.size()) throw std::out_of_range("no contact at this position");
    if (name.size() > kMaxField || phone.size() > kMaxField)
        throw std::length_error("contact field longer than 4 GiB");
    // The record moves only once its bytes are all there.
    const Record record{bytes_.size(), static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(phone.size())};
    bytes_.Append(name);
    bytes_.Append("\r\n");
    bytes_.Append(phone);
    bytes_.Append("\r\n");
    records_[i] = record;
    // The new bytes lie at the buffer's end while the record keeps its place in the list.
    inByteOrder_ = false;
}

// Positions must ascend without repeats, since one pass matches them: {1, 3} of five contacts
// keeps 0, 2 and 4, but with {3, 1} contact 1 would stay.
void ContactList::EraseAt(const std::vector<std::size_t>& positions) {
    std::size_t out = 0;
    std::size_t next = 0;  // the next position to remove
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            continue;
        }
        records_[out++] = records_[i];
    }
    records_.resize(out);
}

void ContactList::reserve(std::size_t bytes, std::size_t contacts) {
    bytes_.Reserve(bytes + 2 * kLineEnd * contacts);
    records_.reserve(contacts);
}

void ContactList::clear() {
    bytes_.Clear();
    records_.clear();
    inByteOrder_ = true;
}

void ContactList::reorder(const std::vector<std::size_t>& positions) {
    std::vector<Record> reordered;
    reordered.reserve(positions.size());
    // A position out of range throws here, before records_ is replaced, so the list stays as it
    // was.
    for (std::size_t p : positions) reordered.push_back(records_.at(p));
    records_ = std::move(reordered);
    inByteOrder_ = false;
}

std::vector<Contact> ContactList::ToVector() const {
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

bool ContactList::IsWrittenForm() const {
    if (!inByteOrder_) return false;
    // Erasing every contact leaves their bytes behind, and such a buffer does not count as an
    // empty file.
    if (records_.empty()) return bytes_.size() == 0;
    // In byte order, nothing removed: each contact starts where the one
    // before ended, the first at 0 and the last ends the buffer.
    if (records_.front().offset != 0 || EndOf(records_.size() - 1) != bytes_.size()) return false;
    for (std::size_t i = 1; i < records_.size(); ++i)
        if (records_[i].offset != EndOf(i - 1)) return false;
    return true;
}

// The records go first, as they would point into bytes the caller is about to overwrite.
ByteBuffer& ContactList::StorageForReading() {
    records_.clear();
    inByteOrder_ = true;
    return bytes_;
}

// The written form is checked 64 bytes at a time: no byte 26, and an LF
// right behind every CR and nowhere else. Only the CRs, one per line, are
// then visited one by one.
bool ContactList::IndexWrittenForm() {
    records_.clear();
    inByteOrder_ = true;
    const std::string_view bytes = bytes_.view();
    const std::size_t size = bytes.size();
    std::size_t lineStart = 0;
    bool haveName = false;
    std::size_t nameLength = 0;
    std::uint64_t carry = 0;  // a CR in the last byte of the block before
    for (std::size_t block = 0; block < size; block += 64) {
        const std::size_t length = std::min<std::size_t>(64, size - block);
        const scan::LineMasks m = scan::LineMasksAt(bytes.data() + block, length);
        // A CR at bit 3 demands an LF at bit 4; one at bit 63 is lost by the shift and reaches bit
        // 0 of the next block through carry.
        if (m.mark != 0 || m.lf != ((m.cr << 1) | carry)) break;
        carry = m.cr >> 63;
        for (std::uint64_t cr = m.cr; cr != 0; cr &= cr - 1) {
            const std::size_t pos = block + static_cast<std::size_t>(__builtin_ctzll(cr));
            const std::size_t lineLength = pos - lineStart;
            if (lineLength > kMaxField) {
                records_.clear();
                return false;
            }
            // Lines alternate between name and phone. For Ann CR LF 12 CR LF the second CR is at 7
            // and lineStart is 5, so the name's offset is 5 - 3 - 2 = 0.
            if (haveName)
                records_.push_back({lineStart - nameLength - kLineEnd,
                                    static_cast<std::uint32_t>(nameLength),
                                    static_cast<std::uint32_t>(lineLength)});
            else
                nameLength = lineLength;
            haveName = !haveName;
            lineStart = pos + kLineEnd;
        }
        // The last line must be ended and be a phone; otherwise the records built so far are
        // dropped below.
        if (block + length == size && carry == 0 && !haveName && lineStart == size) return true;
    }
    if (size == 0) return true;
    records_.clear();
    return false;
}

}  // namespace db
