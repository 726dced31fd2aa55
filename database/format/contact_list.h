// The list of contacts that every whole-file operation fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/byte_buffer.h"
#include "database/format/byte_scan.h"
#include "database/format/contact.h"
#include "database/format/written_form.h"

namespace db {

// Contacts in file order, indexed from 0, with no capacity limit.
//
// The bytes of all fields live in one buffer in the written form of the
// database file, each field followed by CR LF, and each contact is a small
// record pointing into it. A file read in that form is the buffer itself,
// so a list read from it copies nothing, and until many of its fields are
// wanted it makes no records either: the searches scan its lines and a
// window finds the few rows it shows. Reordering (sort, delete) moves
// records, not bytes.
class ContactList {
public:
    ContactList() = default;

    std::size_t size() const { return indexed_ ? records_.size() : count_; }
    bool empty() const { return size() == 0; }

    std::string_view name(std::size_t i) const {
        if (!indexed_ && !RecordsDue()) return Line(2 * i);
        const Record& r = records_[i];
        return {bytes_.data() + r.offset, r.nameLength};
    }
    std::string_view phone(std::size_t i) const {
        if (!indexed_ && !RecordsDue()) return Line(2 * i + 1);
        const Record& r = records_[i];
        return {bytes_.data() + r.offset + r.nameLength + kLineEnd, r.phoneLength};
    }
    Contact at(std::size_t i) const { return {std::string(name(i)), std::string(phone(i))}; }

    // Every field is going to be asked for: the records are made at once
    // rather than after many lines have been found one by one.
    void ExpectEveryField() const { Index(); }

    // A sort by name is coming: the records are made at once, and each name
    // is compared with the one before while both are in the cache, so that
    // the sort need not go over all of them again (NamesSeen).
    void ExpectSortByName() const {
        if (!indexed_) MakeRecords(true);
    }
    // What making the records saw of the order of the names: the first
    // `counted` contacts, as they still stand; the names of the first
    // `inOrder` of them in order (equal ones side by side), and for each of
    // those but the last whether its name equals the next one's. Nothing is
    // counted once the list changed but for contacts added behind.
    struct NameOrder {
        std::size_t counted = 0;
        std::size_t inOrder = 0;
        std::vector<char> equalToNext;
    };
    const NameOrder& NamesSeen() const { return nameOrder_; }

    void push_back(std::string_view name, std::string_view phone);
    void push_back(const Contact& c) { push_back(c.name, c.phone); }

    // Room for about `bytes` of field text and `contacts` records.
    void reserve(std::size_t bytes, std::size_t contacts);

    // No contacts; the room stays for the next read.
    void clear();

    // Keeps the contacts whose positions are listed, in the listed order.
    // Positions may repeat; the bytes are shared, not copied per contact.
    void reorder(const std::vector<std::size_t>& positions);

    // Removes every contact for which keep(name, phone) is false, keeping order.
    template <class Pred>
    void KeepIf(Pred keep) {
        Index();
        ForgetNameOrder();
        std::size_t out = 0;
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (keep(name(i), phone(i))) records_[out++] = records_[i];
        records_.resize(out);
    }

    // Gives contact i these fields. Their bytes go behind all others, so
    // the list is no longer in byte order.
    void ReplaceAt(std::size_t i, std::string_view name, std::string_view phone);

    // Removes the contacts at `positions`, which ascend and hold each
    // position once, keeping the order of the others.
    void EraseAt(const std::vector<std::size_t>& positions);

    void swap(std::size_t a, std::size_t b) {
        Index();
        std::swap(records_[a], records_[b]);
        if (a == b) return;
        inByteOrder_ = false;
        ForgetNameOrder();
    }

    // Exchanges the contact at `first` with the last one, and then each
    // position p after it, up to the one before the last, for which
    // exchange(p) holds: as swap would, one by one, without looking again
    // at the list's state for every exchange of a long run.
    template <class Pred>
    void SwapWithLastFrom(std::size_t first, Pred exchange) {
        Index();
        const std::size_t last = records_.size() - 1;
        if (first == last) return;
        inByteOrder_ = false;
        ForgetNameOrder();
        Record* const records = records_.data();
        Record held = records[first];
        records[first] = records[last];
        for (std::size_t p = first + 1; p < last; ++p)
            if (exchange(p)) std::swap(records[p], held);
        records[last] = held;
    }

    std::vector<Contact> ToVector() const;
    static ContactList from(const std::vector<Contact>& contacts);

    friend bool operator==(const ContactList& a, const ContactList& b);

    // ---- layout, for the reader, the writer and the search ----------------

    enum class Layout {
        // Read from a file in the written form, its records not made:
        // Bytes() is exactly the written form, and the fields are its lines,
        // contact i's name line 2i and its phone line 2i + 1.
        Lines,
        // The records stand in the order of their bytes: each contact's
        // fields lie behind those of the one before it (with the bytes of
        // removed contacts possibly between), so one scan over Bytes() meets
        // every field in list order, at the offsets below.
        InByteOrder,
        // Any order, after a sort or a swap.
        Scattered,
    };
    Layout layout() const {
        if (!indexed_) return Layout::Lines;
        return inByteOrder_ ? Layout::InByteOrder : Layout::Scattered;
    }
    // The buffer the fields lie in.
    std::string_view Bytes() const { return bytes_.view(); }
    // Where contact i's bytes begin in Bytes(), where its phone begins, and
    // where its phone line ends (behind its CR LF).
    std::size_t BeginOf(std::size_t i) const {
        Index();
        return records_[i].offset;
    }
    std::size_t PhoneOffset(std::size_t i) const {
        Index();
        const Record& r = records_[i];
        return r.offset + r.nameLength + kLineEnd;
    }
    std::size_t EndOf(std::size_t i) const {
        Index();
        const Record& r = records_[i];
        return r.offset + written::RecordSize(r.nameLength, r.phoneLength);
    }
    // Calls run(begin, end) for each run of contacts whose bytes lie side
    // by side in Bytes(), in list order: the written form of the list is
    // those bytes one run after the other. One pass over the records, for
    // the writer and the history, which go over every contact of a change.
    template <class Run>
    void ForEachRun(Run run) const {
        if (!indexed_) {
            if (bytes_.size() != 0) run(std::size_t{0}, bytes_.size());
            return;
        }
        std::size_t begin = 0;
        std::size_t end = 0;
        for (const Record& r : records_) {
            if (r.offset != end) {
                if (end != begin) run(begin, end);
                begin = static_cast<std::size_t>(r.offset);
            }
            end = static_cast<std::size_t>(r.offset) +
                  written::RecordSize(r.nameLength, r.phoneLength);
        }
        if (end != begin) run(begin, end);
    }
    // Whether Bytes() is exactly the written form of the list: every
    // contact in order, nothing removed, nothing else.
    bool IsWrittenForm() const;

    // The buffer a reader fills with a file's bytes; the list is empty
    // then, until IndexWrittenForm.
    ByteBuffer& StorageForReading();
    // Counts the times the buffer's bytes were given up (cleared, or handed
    // to a reader). Otherwise bytes only go behind those there, so while the
    // count stays the same, Bytes() begins with the bytes it held before.
    std::uint64_t BytesGivenUp() const { return bytesGivenUp_; }
    // Makes the list a view of its buffer when the buffer holds a database
    // file in the written form: CR LF after every line, no other CR or LF,
    // no byte 26, an even number of lines. Returns false otherwise and the
    // list stays empty. Only the form is checked and the contacts counted
    // here: the list is then in the layout of lines.
    bool IndexWrittenForm();
    // The same, going on from a check that has seen the buffer's first
    // bytes already (as a reader checks each chunk it reads).
    bool IndexWrittenForm(scan::WrittenFormCheck& check);
    // The same after a check made elsewhere: whether the buffer holds the
    // form (CR LF after every line, no other CR or LF, no byte 26), and
    // its LFs. Records made while reading are kept then, and the list is
    // in byte order rather than in the layout of lines.
    bool IndexWrittenForm(bool formHolds, std::size_t lines);
    // For a reader that fills the buffer of StorageForReading, after each
    // chunk: the records of the lines read so far, made while their bytes
    // are in the cache, on the chance that the file is in the written form,
    // and with `noteOrder` the order of their names (ExpectSortByName). For
    // a change, which wants every field anyway.
    void MakeRecordsWhileReading(bool noteOrder);

private:
    static constexpr std::size_t kLineEnd = written::kLineEnd.size();
    struct Record {
        std::uint64_t offset;
        std::uint32_t nameLength;
        std::uint32_t phoneLength;
    };
    ByteBuffer bytes_;
    // Makes the records of a list read in the written form.
    void Index() const {
        if (!indexed_) MakeRecords(false);
    }
    // With `noteOrder`, the order of the names too (NamesSeen).
    void MakeRecords(bool noteOrder) const;
    // Making them in steps: room for `contacts`, then the records of the
    // lines complete before `end`, and the list indexed.
    void StartRecords(bool noteOrder, std::size_t contacts) const;
    void MakeRecordsTo(std::size_t end) const;
    void FinishRecords() const;
    // Where a making in steps stands.
    struct RecordMaking {
        bool active = false;
        bool noteOrder = false;
        bool inOrder = false;
        bool haveName = false;      // a name line seen, its phone line not yet
        std::size_t scanned = 0;    // bytes looked at
        std::size_t lineStart = 0;  // of the next line
        std::size_t nameEnd = 0;    // the CR of the name waiting for its phone
        bool broken = false;        // a line end out of place: not the form
        // The name of the last record made, which the next is compared with.
        bool havePrevious = false;
        std::size_t previousStart = 0;
        std::size_t previousLength = 0;
    };
    mutable RecordMaking making_;
    void ForgetNameOrder() const { nameOrder_.counted = nameOrder_.inOrder = 0; }
    // A list in the layout of lines answers a few fields (those a window
    // shows) from its lines, and makes its records once many are asked for:
    // then the records cost less than finding each line. Makes them and
    // returns true when they are due.
    bool RecordsDue() const;
    // Line `line` of Bytes() in the layout of lines, without its CR LF.
    std::string_view Line(std::size_t line) const;
    void ForgetLines() const;

    mutable std::vector<Record> records_;
    mutable NameOrder nameOrder_;
    mutable bool indexed_ = true;
    std::size_t count_ = 0;  // the contacts while not indexed
    // In the layout of lines: the LFs before each piece of kLinePiece bytes,
    // counted from the start as far as the fields asked for so far reach,
    // the LFs of the pieces counted, and the fields asked for so far.
    static constexpr std::size_t kLinePiece = 1024;
    void CountLinesTo(std::uint64_t line) const;
    mutable std::vector<std::uint64_t> linesBefore_;
    mutable std::uint64_t linesCounted_ = 0;
    mutable std::size_t linesAsked_ = 0;
    bool inByteOrder_ = true;
    std::uint64_t bytesGivenUp_ = 0;
};

// For each of `incoming`, whether `existing` holds a contact with the same
// name and phone, byte for byte.
std::vector<bool> AlreadyThere(const ContactList& existing, const ContactList& incoming);

}  // namespace db
