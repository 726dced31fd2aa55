// The database in use, as the windows reach it: one binding, and every
// operation a user action makes on it. Each operation reads the file once,
// afresh (another program may have changed it since the last action), into
// one buffer kept from action to action, and the contacts it leaves in
// contacts() are what the window then shows: a listing, a result, or the
// contacts just written by an addition, a deletion or a copy.
//
// Every failing step throws IoError. Writers hold the file against other
// writers and readers from their read to their replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/byte_buffer.h"
#include "database/format/contact_list.h"
#include "database/format/search.h"
#include "database/platform/file_platform.h"
#include "database/store/change_history.h"
#include "database/store/change_result.h"
#include "database/store/database_file.h"

namespace db {

// A contact as a listing showed it: its place among the contacts of the
// file as that listing read or wrote them, and its fields then. Among equal
// contacts the place tells which one was meant.
struct ShownContact {
    std::size_t position = 0;
    Contact contact;
};

class Directory {
public:
    // Binds the path without touching the file system. The history of
    // changes belongs to the database in use: binding starts a new one.
    void Bind(std::string path) {
        history_.Clear();
        file_.Bind(std::move(path));
    }
    const DatabaseFile& File() const { return file_; }

    // The contacts the last operation read or wrote. Valid until the next
    // operation; empty after a read that failed part-way.
    const ContactList& contacts() const { return contacts_; }

    // Every contact of the bound file, in file order.
    const ContactList& List();

    // Every change below answers what it did and which contact to show
    // (see ChangeResult). A change that writes fields refuses, with
    // FieldRefused and before the file is touched, a field holding a CR, an
    // LF or a byte 26.

    // Adds the contact as it stands (no trimming, equal contacts allowed)
    // and sorts the file by name; the contacts are then those written, and
    // the one to show the first of them equal to the contact added.
    ChangeResult Add(const Contact& contact);

    // Adds the contacts in their order, as Add adds one, and sorts the file
    // once: one read, one replace, so either all of them go in or, on a
    // failure, none. With `skipExisting` a contact equal byte for byte in
    // name and phone to one the file holds at that moment is left out; when
    // nothing is left to add the file stays as it is (Nothing). The result
    // counts the contacts added.
    ChangeResult AddMany(const ContactList& incoming, bool skipExisting);

    // What a long change says while it runs on a thread of its own.
    struct ChangeSteps {
        // How far it is, 0 to 1, before the file is replaced; throwing
        // stops the change there, with the file as it was.
        std::function<void(double done)> progress;
        // The replacement begins: from here on the change runs to its end.
        std::function<void()> replacing;
    };
    // AddMany made aside, for a thread of its own: the file is read,
    // changed and replaced in a list of the change's own, so that
    // contacts(), which the window paints meanwhile, and the history stay
    // as they are; nothing else of the directory may be called while it
    // runs. AdoptAside, on the window thread once it has returned, makes
    // the change the directory's. A stop or a failure before the
    // replacement leaves the file as it was, and contacts() and the history
    // with it.
    ChangeResult AddManyAside(const ContactList& incoming, bool skipExisting,
                              const ChangeSteps& steps);
    // contacts() become those the last AddManyAside wrote (or read, when
    // it had nothing to add), and the history takes its change; nothing
    // when it failed or was stopped.
    void AdoptAside();

    // Removes every contact whose name equals `name` byte for byte, keeping
    // the order of the others; the file is rewritten even when nothing
    // matched. The contacts are then those written.
    ChangeResult Delete(std::string_view name);

    // Puts `replacement` in the place of the contact shown and sorts the
    // file by name, as an addition does; the contact to show is where the
    // replacement then stands in contacts(). When the file no longer holds
    // the contact as shown at its place (another program changed it), the
    // change is refused and contacts() are the file as read.
    ChangeResult ReplaceShown(const ShownContact& shown, const Contact& replacement);

    // Removes exactly the contacts shown, keeping the order of the others.
    // When the file no longer holds any one of them as shown at its place,
    // the change is refused and contacts() are the file as read; otherwise
    // they are the contacts written.
    ChangeResult DeleteShown(const std::vector<ShownContact>& shown);

    // Sorts the file by name, as an addition does. With `replaced`, the
    // file's bytes as they were are put there, read under the same lock, so
    // that the change can be taken back.
    ChangeResult Sort(std::string* replaced = nullptr);

    // Reads the file and searches it; the indices point into contacts().
    std::vector<ContactIndex> ExactSearch(std::string_view name, std::string_view phone);
    IncrementalResult IncrementalSearch(SearchField field, std::string_view boxText,
                                        unsigned char key);
    // Room for the matches of the next IncrementalSearch: the indices of a
    // result no longer shown, so that a broad key fills memory it has
    // already rather than asking for more at each press.
    void KeepMatchRoom(std::vector<ContactIndex> room) { matchRoom_ = std::move(room); }

    // The number of contacts of the bound file, read record by record with
    // nothing kept, so that it has no limit and leaves contacts() alone.
    std::size_t Count() const;

    enum class SaveResult { Saved, Declined };
    // Copies the database in use to `path`, in its order, and then binds
    // `path`. An existing other file is replaced only when `confirmReplace`
    // says yes; the database in use itself (under any name) is rewritten
    // under its lock from the read to the replace, without a question.
    // `remember` runs once the copy is on the disk and before the binding
    // moves; when it (or anything before it) fails, the binding stays, and
    // a copy that it made where no file was is removed again.
    SaveResult SaveAs(const std::string& path, const std::function<bool()>& confirmReplace,
                      const std::function<void()>& remember);

    // ---- undo and redo (directory_undo.cpp) ----------------------------
    //
    // Every change above is kept in the history. Undo takes the last one
    // back, Redo makes the last one taken back again, each in one locked
    // read and replace, byte for byte: Nothing when there is no such step.
    // Refused, with nothing written, when the file does not hold exactly
    // what the step expects (another program changed it); the contacts are
    // then those read. Either way contacts() is the file as it now is. A
    // step done shows the first contact it changed.
    ChangeResult Undo();
    ChangeResult Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void ForgetHistory() { history_.Clear(); }
    const ChangeHistory& History() const { return history_; }

private:
    // The file's state before a change, taken at its read: the hash of all
    // of it is the one pass over the whole content that the history makes
    // for a change, done while the read had each chunk in the cache.
    struct ChangeMark {
        bool writtenForm;
        ContentState before;
        // The list's count of bytes given up then, for a file in the
        // written form.
        std::uint64_t bytesGivenUp;
    };
    // Whether the list's buffer still begins with the bytes read from a
    // file in the written form.
    static bool HoldsBytesRead(const ContactList& list, const ChangeMark& mark);
    // Whether the change's description may be made beside the writing: a
    // large file whose bytes read the list still holds, so that it reads
    // nothing again.
    static bool DescribedBeside(const ContactList& list, const ChangeMark& mark);
    // What the change makes of the file, taken before the replace.
    // `moved`: the contacts the change's sort took out of their order, when
    // it could tell.
    static ChangeHistory::Entry DescribeChange(
        const ContactList& list, ByteBuffer& spare, const ChangeMark& mark,
        const std::vector<std::size_t>* moved,
        const std::vector<ChangeHistory::Entry::Stretch>* removed, platform::File& held);
    ChangeResult TakeStep(bool undo);
    // contacts_ from the whole content of the file in `bytes`.
    void ListContent(ByteBuffer& bytes);

    // Reads the bound file held for writing into contacts_, changes them
    // and puts them in the file's place, the file held throughout. The
    // change answers with its result; one that is not Done leaves the file
    // as it is. `sorts`: the change sorts the contacts by name.
    template <class Change>
    ChangeResult ReadChangeReplace(Change change, bool sorts = false);

    // Where a change reads, changes and writes the file, and what it says
    // as it goes; its history entry is handed back in `entry` once the
    // file is replaced.
    struct ChangePlace {
        ContactList& list;
        ByteBuffer& spare;
        const ChangeSteps* steps = nullptr;
        // The change sorts the contacts by name.
        bool sorts = false;
    };
    template <class Change>
    ChangeResult ReadChangeReplaceIn(const ChangePlace& place, Change change,
                                     std::optional<ChangeHistory::Entry>& entry);
    // AddMany's change of `list`, read from the file (`spare` its bytes
    // when not in the written form).
    static ChangeResult AddInto(ContactList& list, const ByteBuffer& spare, bool writtenForm,
                                const ContactList& incoming, bool skipExisting,
                                const ChangeSteps* steps);

    DatabaseFile file_;
    ContactList contacts_;
    // The bytes of a file that is not in the written form, kept for reuse.
    ByteBuffer spare_;
    ChangeHistory history_;
    std::vector<ContactIndex> matchRoom_;
    // The list, bytes and history entry of a change made aside, until it is
    // adopted.
    ContactList asideContacts_;
    ByteBuffer asideSpare_;
    std::optional<ChangeHistory::Entry> asideEntry_;
    bool asideRead_ = false;
    // The contacts the change under way took out of their order, when its
    // sort could tell (see SelectionSortByName), for the history.
    std::vector<std::size_t> moved_;
    bool movedKnown_ = false;
    // The stretches of the bytes read that the change under way took out,
    // when it only took contacts out of a file in the written form.
    std::vector<ChangeHistory::Entry::Stretch> removed_;
    bool removedKnown_ = false;
};

}  // namespace db
