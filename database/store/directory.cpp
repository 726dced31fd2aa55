#include "database/store/directory.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "database/format/contact_index.h"
#include "database/format/record_parser.h"
#include "database/format/selection_sort.h"
#include "database/format/written_form.h"
#include "database/platform/file_platform.h"
#include "database/platform/share_lock.h"
#include "database/store/database_io_steps.h"
#include "database/store/record_reading.h"
#include "database/store/work_beside.h"

namespace db {

namespace {

// The contacts as they read after `contact` is appended behind the data of
// `bytes`: a missing line end mended, a byte 26 that ends the data cut
// away, a last record without phone line given its empty one. The parser
// is fed the very bytes an append writes.
void ParseWithAppended(std::string_view bytes, const Contact& contact, ContactList& contacts) {
    contacts.clear();
    RecordParser parser;
    parser.Feed(bytes);
    ParseRecordsInto(parser, contacts);
    if (parser.EndedByMark()) parser.ContinueAfterMark();
    const std::string appended = AppendedRecordBytes(parser, contact);
    parser.Feed(appended);
    parser.FinishInput();
    ParseRecordsInto(parser, contacts);
}

// Whether the list holds the contact where a listing showed it.
bool StillThere(const ContactList& contacts, const ShownContact& shown) {
    return shown.position < contacts.size() &&
           contacts.name(shown.position) == shown.contact.name &&
           contacts.phone(shown.position) == shown.contact.phone;
}

// Refuses, before the file is touched, a field that the written form could
// not hold as it is.
void CheckFields(const Contact& contact) {
    if (written::HoldsLineBytes(contact.name) || written::HoldsLineBytes(contact.phone))
        throw FieldRefused();
}

// The first of the contacts equal to `contact`, where an addition shows it,
// in a list sorted by name: found by halves among the names, then among
// the phones of the equal names.
std::optional<std::size_t> FirstEqualInSorted(const ContactList& contacts, const Contact& contact) {
    std::size_t first = 0;
    std::size_t last = contacts.size();
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (contacts.name(middle) < std::string_view(contact.name))
            first = middle + 1;
        else
            last = middle;
    }
    for (std::size_t i = first; i < contacts.size() && contacts.name(i) == contact.name; ++i)
        if (contacts.phone(i) == contact.phone) return i;
    return std::nullopt;
}

// The bytes [begin, end) of the content read are taken out, behind those
// taken out so far: one stretch with the one before when they meet.
void NoteRemoved(std::vector<ChangeHistory::Entry::Stretch>& removed, std::uint64_t begin,
                 std::uint64_t end, std::uint64_t& removedSoFar) {
    if (!removed.empty() && removed.back().beforeAt + removed.back().beforeLength == begin)
        removed.back().beforeLength += end - begin;
    else
        removed.push_back({begin, end - begin, begin - removedSoFar, 0});
    removedSoFar += end - begin;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(
        std::filesystem::symlink_status(platform::FileSystemPath(path), error));
}

}  // namespace

const ContactList& Directory::List() {
    platform::File file = platform::OpenForReading(file_.path());
    ReadContactsInto(file, contacts_);
    file.Close();
    return contacts_;
}

// The one place that changes a database: the file is opened for appending,
// which locks it against every other reader and writer, read whole, changed
// in memory and replaced while still held, so that no other copy writes in
// between and a failure leaves the file as it was. A change may add
// contacts, drop and reorder them; the history finds the bytes read where
// they were, or reads them again. A change whose result is not Done leaves
// the file as it is.
template <class Change>
ChangeResult Directory::ReadChangeReplace(Change change, bool sorts) {
    std::optional<ChangeHistory::Entry> entry;
    const ChangeResult result =
        ReadChangeReplaceIn({contacts_, spare_, nullptr, sorts}, change, entry);
    if (entry) history_.Push(std::move(*entry));
    return result;
}

// The change made in `place`: the window's own list, or a list aside.
template <class Change>
ChangeResult Directory::ReadChangeReplaceIn(const ChangePlace& place, Change change,
                                            std::optional<ChangeHistory::Entry>& entry) {
    const std::string& path = file_.path();
    const platform::ShareLock shareLock(path);
    platform::File held = platform::OpenForAppending(path);
    ContentState read;
    const bool writtenForm = ReadContactsInto(held, place.list, place.spare, read, place.sorts);
    const ChangeMark mark{writtenForm, read, place.list.BytesGivenUp()};
    movedKnown_ = false;
    removedKnown_ = false;
    const ChangeResult result = change(writtenForm);
    if (!result.done()) return result;
    if (!ContactCountFits(place.list.size())) {
        // Written, the file would be refused by the next reading: the change
        // is refused instead, the contacts those of the file.
        ReadContactsInto(held, place.list, place.spare, read, false);
        throw TooManyContacts();
    }
    // Kept for undo only once it is in the file. The history looks at the
    // list and at the bytes read, still the list's own, which the writing
    // leaves as they are: for a large file it is made on a thread of its
    // own while the new file is written, which takes far longer.
    std::optional<ChangeHistory::Entry> made;
    const auto describe = [&] {
        made.emplace(DescribeChange(place.list, place.spare, mark, movedKnown_ ? &moved_ : nullptr,
                                    removedKnown_ ? &removed_ : nullptr, held));
    };
    std::optional<WorkBeside> beside;
    if (DescribedBeside(place.list, mark)) {
        place.list.ExpectEveryField();  // from here on both threads only look at the list
        beside.emplace(describe);
    } else {
        describe();
    }
    if (place.steps && place.steps->progress) place.steps->progress(0.8);
    if (place.steps && place.steps->replacing) place.steps->replacing();
    try {
        ReplaceContents(path, place.list, &held, shareLock.exclusion());
    } catch (...) {
        beside.reset();
        // The file stays as it was: so must the contacts, which the window
        // shows, rather than a change that is not in the file.
        try {
            ReadContactsInto(held, place.list, place.spare, read, false);
        } catch (...) {
            place.list.clear();
        }
        throw;
    }
    // A description that failed (for want of memory) leaves the change
    // without its undo: the history's last step then no longer matches the
    // file, and is refused as after another workstation's change.
    if (beside && !beside->Finish()) made.reset();
    if (made) entry.emplace(std::move(*made));
    return result;
}

// An addition appends the record and sorts the file. Done literally, a
// failing sort would leave the new contact at the end, unsorted. Instead the
// contacts are read as they would read back after the append, sorted and
// written once: the result is that of the append and the sort.
ChangeResult Directory::Add(const Contact& contact) {
    CheckFields(contact);
    return ReadChangeReplace(
        [&](bool writtenForm) {
            // Behind a file in the written form the record just follows; the
            // order of the names is seen as the records are made.
            if (writtenForm) {
                contacts_.ExpectSortByName();
                contacts_.push_back(contact);
            } else {
                ParseWithAppended(spare_.view(), contact, contacts_);
            }
            movedKnown_ = SelectionSortByName(contacts_, &moved_);
            return ChangeResult::Made(FirstEqualInSorted(contacts_, contact), 1);
        },
        true);
}

ChangeResult Directory::AddMany(const ContactList& incoming, bool skipExisting) {
    for (std::size_t i = 0; i < incoming.size(); ++i) CheckFields(incoming.at(i));
    return ReadChangeReplace(
        [&](bool writtenForm) {
            return AddInto(contacts_, spare_, writtenForm, incoming, skipExisting, nullptr);
        },
        true);
}

ChangeResult Directory::AddManyAside(const ContactList& incoming, bool skipExisting,
                                     const ChangeSteps& steps) {
    asideEntry_.reset();
    asideRead_ = false;
    for (std::size_t i = 0; i < incoming.size(); ++i) CheckFields(incoming.at(i));
    try {
        const ChangeResult result = ReadChangeReplaceIn(
            {asideContacts_, asideSpare_, &steps, true},
            [&](bool writtenForm) {
                return AddInto(asideContacts_, asideSpare_, writtenForm, incoming, skipExisting,
                               &steps);
            },
            asideEntry_);
        asideRead_ = true;
        return result;
    } catch (...) {
        // Nothing of a change that is not in the file stays in memory.
        asideContacts_ = ContactList();
        asideSpare_ = ByteBuffer();
        throw;
    }
}

// The list shown until now is given up rather than kept: it would hold the
// whole file a second time.
void Directory::AdoptAside() {
    if (asideRead_) std::swap(contacts_, asideContacts_);
    if (asideEntry_) history_.Push(std::move(*asideEntry_));
    asideEntry_.reset();
    asideRead_ = false;
    asideContacts_ = ContactList();
    asideSpare_ = ByteBuffer();
}

ChangeResult Directory::AddInto(ContactList& list, const ByteBuffer& spare, bool writtenForm,
                                const ContactList& incoming, bool skipExisting,
                                const ChangeSteps* steps) {
    const auto progress = [steps](double done) {
        if (steps && steps->progress) steps->progress(done);
    };
    progress(0.2);
    const std::vector<bool> there =
        skipExisting ? AlreadyThere(list, incoming) : std::vector<bool>(incoming.size());
    progress(0.3);
    std::size_t added = 0;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (i % 4096 == 0)
            progress(0.3 + 0.2 * static_cast<double>(i) / static_cast<double>(incoming.size()));
        if (there[i]) continue;
        const Contact contact = incoming.at(i);
        // The first one mends the file's end as a single addition would;
        // the rest follow it as plain records.
        if (!writtenForm && added == 0)
            ParseWithAppended(spare.view(), contact, list);
        else
            list.push_back(contact);
        ++added;
    }
    if (added == 0) return ChangeResult::NothingToDo();
    progress(0.5);
    SelectionSortByName(list);
    progress(0.7);
    return ChangeResult::Made(std::nullopt, added);
}

// A file in the written form is the list's buffer, its contacts side by
// side in order: the bytes of each contact taken out are where its fields
// lie, and the history is told so rather than finding them again.
ChangeResult Directory::Delete(std::string_view name) {
    return ReadChangeReplace([&](bool writtenForm) {
        removed_.clear();
        removedKnown_ = writtenForm;
        const char* const bytes = contacts_.Bytes().data();
        std::uint64_t removedSoFar = 0;
        contacts_.KeepIf([&](std::string_view contactName, std::string_view phone) {
            if (contactName != name) return true;
            if (removedKnown_) {
                const auto begin = static_cast<std::uint64_t>(contactName.data() - bytes);
                const auto end = static_cast<std::uint64_t>(phone.data() - bytes) + phone.size() +
                                 written::kLineEnd.size();
                NoteRemoved(removed_, begin, end, removedSoFar);
            }
            return false;
        });
        return ChangeResult::Made();
    });
}

ChangeResult Directory::ReplaceShown(const ShownContact& shown, const Contact& replacement) {
    CheckFields(replacement);
    return ReadChangeReplace([&](bool) {
        if (!StillThere(contacts_, shown)) return ChangeResult::Refusal();
        contacts_.ReplaceAt(shown.position, replacement.name, replacement.phone);
        // The replacement's bytes are the only ones at their offset: that
        // finds it after the sort, also among contacts equal to it.
        const std::size_t offset = contacts_.BeginOf(shown.position);
        SelectionSortByName(contacts_);
        ChangeResult result = ChangeResult::Made();
        for (std::size_t i = 0; i < contacts_.size() && !result.shown; ++i)
            if (contacts_.BeginOf(i) == offset) result.shown = i;
        return result;
    });
}

ChangeResult Directory::DeleteShown(const std::vector<ShownContact>& shown) {
    std::vector<std::size_t> positions;
    positions.reserve(shown.size());
    for (const ShownContact& s : shown) positions.push_back(s.position);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return ReadChangeReplace([&](bool writtenForm) {
        for (const ShownContact& s : shown)
            if (!StillThere(contacts_, s)) return ChangeResult::Refusal();
        // As for a deletion by name: the bytes of a contact of a file in
        // the written form are those it takes out.
        removed_.clear();
        removedKnown_ = writtenForm;
        std::uint64_t removedSoFar = 0;
        if (removedKnown_)
            for (std::size_t p : positions)
                NoteRemoved(removed_, contacts_.BeginOf(p), contacts_.EndOf(p), removedSoFar);
        contacts_.EraseAt(positions);
        return ChangeResult::Made();
    });
}

ChangeResult Directory::Sort(std::string* replaced) {
    return ReadChangeReplace(
        [&](bool writtenForm) {
            // A file in the written form is the list's own buffer; any other
            // file's bytes were left in the spare buffer.
            if (replaced != nullptr)
                replaced->assign(writtenForm ? contacts_.Bytes() : spare_.view());
            SelectionSortByName(contacts_);
            return ChangeResult::Made();
        },
        true);
}

std::vector<ContactIndex> Directory::ExactSearch(std::string_view name, std::string_view phone) {
    return db::ExactSearch(List(), name, phone);
}

namespace {

// The search done on the chunks as they are read, checking the form too.
class SearchWhileReading final : public FormWatch {
public:
    explicit SearchWhileReading(LineSearch& search) : search_(search) {}
    void Filled(const char* data, std::size_t filled) override { search_.Advance(data, filled); }
    bool Finish(const char* data, std::size_t size, std::size_t& lines) override {
        return search_.Finish(data, size, lines);
    }

private:
    LineSearch& search_;
};

}  // namespace

// A file in the written form is searched as it is read, so that its bytes
// come from memory once; any other is parsed and its list searched.
IncrementalResult Directory::IncrementalSearch(SearchField field, std::string_view boxText,
                                               unsigned char key) {
    IncrementalResult result = IncrementalSearchFor(field, boxText, key);
    if (result.showAll) {
        List();
        return result;
    }
    // Room kept from an earlier key, made once as large as the list read
    // last: a broad result would otherwise be copied as it grows, and
    // pages never written cost nothing.
    result.matches = std::move(matchRoom_);
    result.matches.clear();
    if (result.matches.capacity() < contacts_.size()) result.matches.reserve(contacts_.size());
    LineSearch search(result.text, result.caseFree, field, result.matches);
    SearchWhileReading watch(search);
    platform::File file = platform::OpenForReading(file_.path());
    const bool writtenForm = ReadContactsInto(file, contacts_, watch);
    file.Close();
    if (!writtenForm)
        result.matches = db::IncrementalSearch(contacts_, field, boxText, key).matches;
    return result;
}

std::size_t Directory::Count() const {
    platform::File file = platform::OpenForReading(file_.path());
    RecordParser parser;
    std::size_t count = 0;
    ForEachRecord(file, parser, [&count](std::string_view, std::string_view) { ++count; });
    file.Close();
    return count;
}

Directory::SaveResult Directory::SaveAs(const std::string& path,
                                        const std::function<bool()>& confirmReplace,
                                        const std::function<void()>& remember) {
    const std::string& source = file_.path();
    if (platform::SameFile(source, path)) {
        // Its own copy: held from the read to the replace, like an addition.
        ReadChangeReplace([](bool) { return ChangeResult::Made(); });
        remember();
        Bind(path);
        return SaveResult::Saved;
    }
    const bool existed = Exists(path);
    if (existed && !confirmReplace()) return SaveResult::Declined;
    List();
    ReplaceContents(path, contacts_, nullptr);
    try {
        remember();
    } catch (...) {
        if (!existed) {
            std::error_code ignored;
            std::filesystem::remove(platform::FileSystemPath(path), ignored);
        }
        throw;
    }
    Bind(path);
    return SaveResult::Saved;
}

}  // namespace db
