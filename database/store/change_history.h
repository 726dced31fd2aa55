// What this run changed in the database in use, so that each change can be
// taken back and made again, byte for byte.
//
// Every change rewrites the whole file, but what differs between the file
// before and after is a few stretches of it: contacts added, removed or
// edited within the sorted rest. An entry keeps where those stretches lie
// on both sides and their bytes on the side that is not in the file now
// (the old ones while the change can be undone, the new ones once it was),
// the size and hash of the whole content before, and the size of the
// content after and the hash of its stretches. A step is made only on a
// file that holds exactly what its side should be; the bytes it replaces
// are taken from that very file, so nothing else is kept.
//
// Hashing the content after the change as well would cost a second pass
// over the whole file per change. It is not needed: a file holds the side
// after when its stretches hash as the change left them and the content
// with the old stretches put back hashes as the side before, which an undo
// builds anyway.
//
// The one exception is a file not in the written form (other line ends, a
// byte 26, an odd number of lines): the first change rewrote all of it, and
// its entry keeps the original whole. Its other side is the written form of
// the original's contacts with the stretch that the change made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/format/byte_buffer.h"
#include "database/format/contact_list.h"
#include "database/store/content_hash.h"

namespace db {

class ChangeHistory {
public:
    class Entry {
    public:
        // Where a stretch that differs lies on each side.
        struct Stretch {
            std::uint64_t beforeAt;
            std::uint64_t beforeLength;
            std::uint64_t afterAt;
            std::uint64_t afterLength;
        };

        // Whether the change left the file as it found it.
        bool Empty() const { return empty_; }

    private:
        friend class ChangeHistory;
        bool rewrite_ = false;
        bool empty_ = false;
        ContentState before_;
        // For a rewrite the whole side after; otherwise its size alone.
        ContentState after_;
        // The stretches' bytes on the side after, one after the other.
        ContentState afterStretches_;
        // The stretches that differ, in order; for a rewrite, between the
        // written form of the original's contacts and the side after.
        std::vector<Stretch> stretches_;
        // The stretches' bytes on the side not in the file, one after the other.
        std::string kept_;
        ByteBuffer original_;
    };

    // A change of a file in the written form: `before` its content, of state
    // `beforeState`, and `after` the contacts written in its place. With
    // `moved`, the change tells which contacts of `after` it took out of
    // their order (ascending positions, as SelectionSortByName tells them):
    // the others keep the order they were read in, so that their places need
    // not be compared to find the stretches. (For an addition to a file in
    // the written form the runs between the moved contacts are then known
    // to lie side by side, and only their ends are looked at.)
    //
    // With `removed`, the change tells instead that it only took contacts
    // out, keeping the others as they were read: these are then the
    // stretches, each the bytes of contacts that stood side by side, with
    // nothing in their place, so that no pass over the list need find them.
    static Entry Change(std::string_view before, const ContentState& beforeState,
                        const ContactList& after, const std::vector<std::size_t>* moved = nullptr,
                        const std::vector<Entry::Stretch>* removed = nullptr);
    // A change that rewrote a file not in the written form: `original` its
    // content, which the entry takes over.
    static Entry Rewrite(ByteBuffer original, const ContentState& originalState,
                         const ContactList& after);

    // The state of the written form of `contacts`, as a replace writes it.
    static ContentState StateOfWritten(const ContactList& contacts);

    // Puts a change on top of the history; what was undone can then no
    // longer be redone. An entry that changed nothing is not kept.
    void Push(Entry entry);
    void Clear();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    enum class Step { Done, Nothing, Refused };
    using Writer = std::function<void(std::string_view content)>;

    // `content`: the file's whole content as just read. When it is exactly
    // what the last change left, it is turned into what the file held
    // before the change and handed to `write`; the change can then be
    // redone. Refused, with `content` as it was, when the file holds
    // anything else. A `write` that throws leaves the history as it was.
    Step Undo(ByteBuffer& content, const Writer& write);
    // The mirror of Undo for the change undone last.
    Step Redo(ByteBuffer& content, const Writer& write);

    // Where the content that the last Undo or Redo made first differs from
    // the content it replaced, counted in the written form of its contacts.
    std::uint64_t LastStepFrom() const { return lastStepFrom_; }

    // The bytes the entries keep, for the bound on memory.
    std::size_t KeptBytes() const;

private:
    static Step Take(std::vector<Entry>& from, std::vector<Entry>& to, ByteBuffer& content,
                     const Writer& write, bool undo, std::uint64_t& changedFrom);
    // Whether `content` is the side of `entry` that the step expects, made
    // into the other side in `out` with the bytes it replaces in `replaced`.
    static bool Swap(const Entry& entry, bool undo, const ByteBuffer& content, ByteBuffer& out,
                     std::string& replaced, std::vector<Entry::Stretch>& stretches);
    // Puts the kept bytes in the place of the stretches of `content`, one
    // side of `entry`, and the bytes they replace into `replaced`.
    static void Exchange(const Entry& entry, bool toBefore, std::string_view content,
                         ByteBuffer& out, std::string& replaced);

    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
    std::uint64_t lastStepFrom_ = 0;
};

}  // namespace db
