#include "database/format/contact_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "database/format/byte_scan.h"
#include "database/format/name_order.h"
#include "database/format/scan_kernels.h"

namespace db {

namespace {
constexpr std::size_t kMaxField = std::numeric_limits<std::uint32_t>::max();
}

void ContactList::push_back(std::string_view name, std::string_view phone) {
    Index();
    if (name.size() > kMaxField || phone.size() > kMaxField)
        throw std::length_error("contact field longer than 4 GiB");
    records_.push_back({bytes_.size(), static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(phone.size())});
    written::AppendRecord(bytes_, name, phone);
}

void ContactList::ReplaceAt(std::size_t i, std::string_view name, std::string_view phone) {
    Index();
    if (i >= records_.size()) throw std::out_of_range("no contact at this position");
    if (name.size() > kMaxField || phone.size() > kMaxField)
        throw std::length_error("contact field longer than 4 GiB");
    // The record moves only once its bytes are all there.
    const Record record{bytes_.size(), static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(phone.size())};
    written::AppendRecord(bytes_, name, phone);
    records_[i] = record;
    inByteOrder_ = false;
    ForgetNameOrder();
}

void ContactList::EraseAt(const std::vector<std::size_t>& positions) {
    Index();
    ForgetNameOrder();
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
    Index();
    bytes_.Reserve(bytes + written::RecordSize(0, 0) * contacts);
    records_.reserve(contacts);
}

void ContactList::clear() {
    bytes_.Clear();
    ++bytesGivenUp_;
    records_.clear();
    making_.active = false;
    ForgetLines();
    ForgetNameOrder();
    making_.active = false;
    indexed_ = true;
    inByteOrder_ = true;
}

void ContactList::reorder(const std::vector<std::size_t>& positions) {
    Index();
    std::vector<Record> reordered;
    reordered.reserve(positions.size());
    for (std::size_t p : positions) reordered.push_back(records_.at(p));
    records_ = std::move(reordered);
    inByteOrder_ = false;
    ForgetNameOrder();
}

std::vector<Contact> ContactList::ToVector() const {
    ExpectEveryField();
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
    a.ExpectEveryField();
    b.ExpectEveryField();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.name(i) != b.name(i) || a.phone(i) != b.phone(i)) return false;
    return true;
}

bool ContactList::IsWrittenForm() const {
    if (!indexed_) return true;
    if (!inByteOrder_) return false;
    if (records_.empty()) return bytes_.size() == 0;
    // In byte order, nothing removed: each contact starts where the one
    // before ended, the first at 0 and the last ends the buffer.
    if (records_.front().offset != 0 || EndOf(records_.size() - 1) != bytes_.size()) return false;
    for (std::size_t i = 1; i < records_.size(); ++i)
        if (records_[i].offset != EndOf(i - 1)) return false;
    return true;
}

ByteBuffer& ContactList::StorageForReading() {
    ++bytesGivenUp_;
    records_.clear();
    ForgetLines();
    ForgetNameOrder();
    making_.active = false;
    indexed_ = true;
    inByteOrder_ = true;
    return bytes_;
}

bool ContactList::IndexWrittenForm() {
    scan::WrittenFormCheck check;
    return IndexWrittenForm(check);
}

// The CRs, one per line, count the contacts; the records are made only when
// a field is asked for.
bool ContactList::IndexWrittenForm(scan::WrittenFormCheck& check) {
    const bool holds = check.Finish(bytes_.data(), bytes_.size());
    return IndexWrittenForm(holds, check.lines());
}

bool ContactList::IndexWrittenForm(bool formHolds, std::size_t lines) {
    // The records made while reading, when they were made of all the bytes.
    const bool made = making_.active && !making_.broken && making_.scanned == bytes_.size() &&
                      !making_.haveName && records_.size() * 2 == lines;
    making_.active = false;
    ForgetLines();
    indexed_ = true;
    inByteOrder_ = true;
    // No field of a smaller file can be too long for a record; a larger
    // one takes the parser's way, which checks each field.
    const bool holds = bytes_.size() <= kMaxField && formHolds && lines % 2 == 0;
    if (holds && made) {
        FinishRecords();
        return true;
    }
    records_.clear();
    ForgetNameOrder();
    if (!holds) return false;
    indexed_ = false;
    count_ = lines / 2;
    return true;
}

// Only for bytes IndexWrittenForm has taken (or, while reading, bytes that
// may hold the form): every CR ends a line, and an LF follows it. The lines
// are found a piece at a time, their CRs first, then the records from
// them, two lines each. The names compared for their order are those of
// the records just made, still in the cache; comparing stops at the first
// out of order, as a sort by name then has to go over all of them anyway.
void ContactList::MakeRecords(bool noteOrder) const {
    StartRecords(noteOrder, count_ + 1);
    MakeRecordsTo(bytes_.size());
    FinishRecords();
}

void ContactList::StartRecords(bool noteOrder, std::size_t contacts) const {
    ForgetNameOrder();
    nameOrder_.equalToNext.clear();
    if (noteOrder) nameOrder_.equalToNext.reserve(contacts);
    records_.clear();
    records_.reserve(contacts);
    making_ = RecordMaking{};
    making_.active = true;
    making_.inOrder = noteOrder;
    making_.noteOrder = noteOrder;
}

// The records of a piece are made in arrays of its own and appended at its
// end: stores into the list's vectors one by one would have every later
// load wait on them (a byte stored may be any other), and the per-record
// capacity checks are gone. While reading, the bytes may not hold the form
// at all: the first line end out of place stops the making, and the list
// is then not indexed by these records.
void ContactList::MakeRecordsTo(std::size_t end) const {
    RecordMaking& m = making_;
    const char* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    constexpr std::size_t kPiece = 4096;
    // Every byte of a piece may be a CR where the bytes break the form,
    // the kernel writes four more, and in front stands the CR of a name
    // whose phone line is in this piece. A record takes two line ends.
    std::size_t crs[1 + kPiece + 4];
    Record made[kPiece / 4 + 1];
    char equal[kPiece / 4 + 1];
    const scan::Kernels& kernels = scan::Active();
    bool inOrder = m.inOrder;
    std::size_t lineStart = m.lineStart;
    bool havePrevious = m.havePrevious;
    std::size_t previousStart = m.previousStart;
    std::size_t previousLength = m.previousLength;
    for (std::size_t piece = m.scanned; piece < end && !m.broken; piece += kPiece) {
        crs[0] = m.nameEnd;
        const std::size_t n = (m.haveName ? 1 : 0) +
                              kernels.findCrs(data, piece, std::min(end, piece + kPiece), crs + 1);
        const std::size_t* cr = m.haveName ? crs : crs + 1;
        std::size_t madeCount = 0;
        std::size_t equalCount = 0;
        std::size_t k = 0;
        for (; k + 1 < n; k += 2) {
            const std::size_t nameEnd = cr[k];
            const std::size_t phoneEnd = cr[k + 1];
            if (nameEnd < lineStart || phoneEnd < nameEnd + kLineEnd) {
                m.broken = true;
                break;
            }
            const std::size_t nameLength = nameEnd - lineStart;
            if (inOrder && havePrevious) {
                // The name before lies earlier in the buffer: room behind
                // this one is room behind that one.
                const std::string_view before(data + previousStart, previousLength);
                const std::string_view name(data + lineStart, nameLength);
                const int c = lineStart + 64 <= size ? CompareNamesWithRoom(before, name)
                                                     : CompareNames(before, name);
                inOrder = c <= 0;
                equal[equalCount] = c == 0;
                equalCount += inOrder ? 1 : 0;
            }
            havePrevious = true;
            previousStart = lineStart;
            previousLength = nameLength;
            made[madeCount++] = {lineStart, static_cast<std::uint32_t>(nameLength),
                                 static_cast<std::uint32_t>(phoneEnd - nameEnd - kLineEnd)};
            lineStart = phoneEnd + kLineEnd;
        }
        records_.insert(records_.end(), made, made + madeCount);
        nameOrder_.equalToNext.insert(nameOrder_.equalToNext.end(), equal, equal + equalCount);
        m.haveName = k < n;
        if (m.haveName) m.nameEnd = cr[k];
    }
    m.lineStart = lineStart;
    m.havePrevious = havePrevious;
    m.previousStart = previousStart;
    m.previousLength = previousLength;
    m.scanned = std::max(m.scanned, end);
    m.inOrder = inOrder;
}

void ContactList::FinishRecords() const {
    making_.active = false;
    indexed_ = true;
    ForgetLines();
    if (making_.noteOrder) {
        nameOrder_.counted = records_.size();
        nameOrder_.inOrder = records_.empty() ? 0 : nameOrder_.equalToNext.size() + 1;
    }
}

void ContactList::MakeRecordsWhileReading(bool noteOrder) {
    // As many contacts as a file of typical lines holds; more only cost
    // the records' growth, fewer the room never touched.
    if (!making_.active) StartRecords(noteOrder, bytes_.capacity() / 32);
    MakeRecordsTo(bytes_.size());
}

namespace {
// Fields asked for before the records are made: a window's worth of rows
// many times over, and few next to a list of many thousands.
constexpr std::size_t kLinesBeforeRecords = 4096;
}  // namespace

void ContactList::ForgetLines() const {
    linesBefore_.clear();
    linesCounted_ = 0;
    linesAsked_ = 0;
}

// The pieces are counted only as far as the line asked for: a window shows
// the first rows, or the first found, and counting to the end of a large
// file for them would cost more than the search that found them.
void ContactList::CountLinesTo(std::uint64_t line) const {
    const char* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    if (linesBefore_.empty()) linesBefore_.reserve(size / kLinePiece + 1);
    for (std::size_t piece = linesBefore_.size() * kLinePiece; piece < size && linesCounted_ < line;
         piece += kLinePiece) {
        linesBefore_.push_back(linesCounted_);
        linesCounted_ +=
            scan::CountByte(data + piece, std::min(kLinePiece, size - piece), scan::kLf);
    }
}

bool ContactList::RecordsDue() const {
    if (++linesAsked_ <= kLinesBeforeRecords) return false;
    MakeRecords(false);
    return true;
}

std::string_view ContactList::Line(std::size_t line) const {
    const char* const data = bytes_.data();
    const std::size_t size = bytes_.size();
    // The line starts behind LF number `line` (from 1), which lies in the
    // last piece that has fewer LFs before it.
    std::size_t start = 0;
    if (line > 0) {
        CountLinesTo(line);
        const auto piece = std::lower_bound(linesBefore_.begin(), linesBefore_.end(), line) -
                           linesBefore_.begin() - 1;
        std::size_t pos = static_cast<std::size_t>(piece) * kLinePiece;
        for (std::uint64_t left = line - linesBefore_[static_cast<std::size_t>(piece)];; --left) {
            pos = static_cast<std::size_t>(
                      static_cast<const char*>(std::memchr(data + pos, scan::kLf, size - pos)) -
                      data) +
                  1;
            if (left == 1) break;
        }
        start = pos;
    }
    // In the written form a line's first CR is its end.
    const char* cr = static_cast<const char*>(std::memchr(data + start, scan::kCr, size - start));
    return {data + start, static_cast<std::size_t>(cr - (data + start))};
}

std::vector<bool> AlreadyThere(const ContactList& existing, const ContactList& incoming) {
    // A name holds no line break, so name LF phone stands for the pair.
    const auto key = [](std::string_view name, std::string_view phone) {
        std::string k;
        k.reserve(name.size() + phone.size() + 1);
        k.append(name).append(1, '\n').append(phone);
        return k;
    };
    std::unordered_set<std::string> known;
    known.reserve(existing.size());
    for (std::size_t i = 0; i < existing.size(); ++i)
        known.insert(key(existing.name(i), existing.phone(i)));
    std::vector<bool> there(incoming.size());
    for (std::size_t i = 0; i < incoming.size(); ++i)
        there[i] = known.count(key(incoming.name(i), incoming.phone(i))) != 0;
    return there;
}

}  // namespace db
