#include "database/store/change_history.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "database/format/record_parser.h"

namespace db {

namespace {

using Stretch = ChangeHistory::Entry::Stretch;
// The written form of a list as a replace writes it: the bytes of contacts
// that lie side by side in the list's buffer go out as one run.
std::vector<std::string_view> WrittenRuns(const ContactList& contacts) {
    std::vector<std::string_view> runs;
    const std::string_view bytes = contacts.Bytes();
    contacts.ForEachRun([&](std::size_t begin, std::size_t end) {
        runs.push_back(bytes.substr(begin, end - begin));
    });
    return runs;
}

ContentState StateOfRuns(const std::vector<std::string_view>& runs) {
    ContentHasher hasher;
    for (std::string_view run : runs) hasher.Feed(run);
    return hasher.Finish();
}

// The one stretch between the common start and the common end of `a` and
// the runs `b`; the two ends never overlap in the shorter side.
Stretch OneStretch(std::string_view a, const std::vector<std::string_view>& b) {
    std::size_t bSize = 0;
    for (std::string_view run : b) bSize += run.size();
    const std::size_t limit = std::min(a.size(), bSize);

    std::size_t start = 0;
    for (std::string_view run : b) {
        const std::size_t n = std::min(run.size(), limit - start);
        const auto differs = std::mismatch(run.begin(), run.begin() + n, a.begin() + start);
        start += static_cast<std::size_t>(differs.first - run.begin());
        if (differs.first != run.begin() + n || start == limit) break;
    }

    std::size_t end = 0;
    for (auto run = b.rbegin(); run != b.rend() && end < limit - start; ++run) {
        const std::size_t n = std::min(run->size(), limit - start - end);
        const auto differs = std::mismatch(run->rbegin(), run->rbegin() + n, a.rbegin() + end);
        end += static_cast<std::size_t>(differs.first - run->rbegin());
        if (differs.first != run->rbegin() + n) break;
    }
    return {start, a.size() - start - end, start, bSize - start - end};
}

// Which contacts of `after` stand where they stood in the `beforeSize`
// bytes read (a contact whose bytes lie elsewhere is new): the most of them
// whose places rise from one to the next. The others were moved (the
// selection sort moves contacts of equal names) and count as taken out at
// their old place and put in at their new one. `Index` holds a contact's
// number, narrow where the list is small enough, as it nearly always is.
template <class Index>
std::vector<bool> InPlaceOf(std::size_t beforeSize, const ContactList& after) {
    constexpr Index kNone = ~Index{0};
    const std::size_t n = after.size();
    std::vector<bool> inPlace(n, false);
    // The longest rising run, by patience: tails[k] ends the best run of
    // k + 1 contacts found so far, and each contact remembers the one
    // before it in its run.
    std::vector<Index> tails;
    std::vector<Index> previous(n, kNone);
    const auto begin = [&](Index i) { return after.BeginOf(i); };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t b = after.BeginOf(i);
        if (b >= beforeSize) continue;
        // Most contacts go on the longest run: that is one comparison, not
        // a search, so that a list that mostly rises costs one pass.
        const auto place =
            !tails.empty() && begin(tails.back()) < b
                ? tails.end()
                : std::lower_bound(tails.begin(), tails.end(), b,
                                   [&](Index t, std::uint64_t v) { return begin(t) < v; });
        if (place != tails.begin()) previous[i] = *(place - 1);
        if (place == tails.end())
            tails.push_back(static_cast<Index>(i));
        else
            *place = static_cast<Index>(i);
    }
    for (Index i = tails.empty() ? kNone : tails.back(); i != kNone; i = previous[i])
        inPlace[i] = true;
    return inPlace;
}

// The stretches of a list over the bytes read, and the hash of their bytes
// on the side after.
struct Layout {
    std::vector<Stretch> stretches;
    ContentState afterStretches;
};

enum class LayoutPass { Done, Straddles, NotRising };

// Builds a layout walking the list after the change in its order: runs of
// contacts that stand where they were read, and contacts out of place (moved
// or new), whose bytes open a stretch or widen the one open.
class LayoutBuilder {
public:
    LayoutBuilder(std::string_view bytes, Layout& layout) : bytes_(bytes), layout_(layout) {
        layout_.stretches.clear();
    }

    // Where the contacts in place have reached in the content before.
    std::uint64_t cursor() const { return cursor_; }

    // Bytes [begin, end) of the content before, in place: what lay between
    // the cursor and them went, and the stretch open closes.
    void InPlace(std::uint64_t begin, std::uint64_t end) {
        if (begin > cursor_) Opened().beforeLength += begin - cursor_;
        Close();
        cursor_ = end;
        at_ += end - begin;
    }

    // A contact whose `length` bytes at `begin` of the list's buffer are not
    // in their place.
    void OutOfPlace(std::uint64_t begin, std::uint64_t length) {
        Opened().afterLength += length;
        moved_.Feed(
            bytes_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(length)));
        at_ += length;
    }

    // The rest of the `beforeSize` bytes read went.
    void Finish(std::uint64_t beforeSize) {
        if (cursor_ < beforeSize) Opened().beforeLength += beforeSize - cursor_;
        Close();
        layout_.afterStretches = moved_.Finish();
    }

private:
    Stretch& Opened() {
        if (!open_) open_ = Stretch{cursor_, 0, at_, 0};
        return *open_;
    }
    void Close() {
        if (open_) layout_.stretches.push_back(*open_);
        open_.reset();
    }

    std::string_view bytes_;
    Layout& layout_;
    ContentHasher moved_;
    std::optional<Stretch> open_;
    std::uint64_t cursor_ = 0;  // in the content before
    std::uint64_t at_ = 0;      // in the content after
};

// One pass over the list: a contact whose bytes lie within the `beforeSize`
// bytes read was in the file at that place, unless `inPlace` says it moved;
// any other one is new. Without `inPlace` every contact read counts as in
// place, and the pass stops when their places do not rise, as after a
// change that moved some. Stops too when a contact's bytes reach across
// the end of the bytes read.
LayoutPass MakeLayout(std::size_t beforeSize, const ContactList& after,
                      const std::vector<bool>* inPlace, Layout& layout) {
    LayoutBuilder builder(after.Bytes(), layout);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::uint64_t begin = after.BeginOf(i);
        const std::uint64_t length = after.EndOf(i) - begin;
        const bool read = begin < beforeSize;
        if (read && begin + length > beforeSize) return LayoutPass::Straddles;
        bool stays = read && (inPlace == nullptr || (*inPlace)[i]);
        if (stays && begin < builder.cursor()) {
            if (inPlace == nullptr) return LayoutPass::NotRising;
            // A contact that overlaps the one before it in place cannot
            // stand in place too; it counts as new.
            stays = false;
        }
        if (stays)
            builder.InPlace(begin, begin + length);
        else
            builder.OutOfPlace(begin, length);
    }
    builder.Finish(beforeSize);
    return LayoutPass::Done;
}

// MakeLayout for a list that was all the contacts read, in the written
// form, with contacts appended and then the `moved` ones (ascending
// positions) taken out of their order, as SelectionSortByName tells them
// for an addition: each moved contact read goes behind the contacts that
// followed it, so that between two moved contacts the others stand side by
// side as they were read but for one gap, where the later of the two stood,
// found by halves. Only the ends of those runs are looked at, not every
// contact. Nothing when a run does not rise or a contact reaches across the
// end of the bytes read: MakeLayout then looks at all of them.
std::optional<Layout> LayoutAroundMoved(std::size_t beforeSize, const ContactList& after,
                                        const std::vector<std::size_t>& moved) {
    Layout layout;
    LayoutBuilder builder(after.Bytes(), layout);
    // Each moved contact leaves a gap and stands where it went: an addition
    // among many names that are equal in groups moves one of each group.
    layout.stretches.reserve(2 * moved.size() + 1);
    // Contacts [from, to) in place, side by side.
    const auto inPlace = [&](std::size_t from, std::size_t to) {
        if (from == to) return true;
        const std::uint64_t begin = after.BeginOf(from);
        const std::uint64_t end = after.EndOf(to - 1);
        if (begin < builder.cursor() || end > beforeSize || end < begin) return false;
        builder.InPlace(begin, end);
        return true;
    };
    // A contact not in its place, or not read: its bytes go into the stretch.
    const auto outOfPlace = [&](std::size_t i) {
        const std::uint64_t begin = after.BeginOf(i);
        const std::uint64_t length = after.EndOf(i) - begin;
        if (begin < beforeSize && begin + length > beforeSize) return false;
        builder.OutOfPlace(begin, length);
        return true;
    };
    std::size_t from = 0;
    for (std::size_t k = 0; k <= moved.size(); ++k) {
        const bool last = k == moved.size();
        const std::size_t to = last ? after.size() : moved[k];
        // Contacts appended behind the bytes read and left at the end.
        std::size_t runEnd = to;
        while (runEnd > from && after.BeginOf(runEnd - 1) >= beforeSize) --runEnd;
        // The gap where the moved contact stood: before the first of the
        // run that stood behind it.
        std::size_t gap = runEnd;
        if (!last && after.BeginOf(to) < beforeSize) {
            const std::uint64_t stood = after.BeginOf(to);
            std::size_t low = from;
            while (low < gap) {
                const std::size_t middle = low + (gap - low) / 2;
                if (after.BeginOf(middle) < stood)
                    low = middle + 1;
                else
                    gap = middle;
            }
        }
        if (!inPlace(from, gap) || !inPlace(gap, runEnd)) return std::nullopt;
        for (std::size_t i = runEnd; i < to; ++i)
            if (!outOfPlace(i)) return std::nullopt;
        if (!last && !outOfPlace(to)) return std::nullopt;
        from = to + 1;
    }
    builder.Finish(beforeSize);
    return layout;
}

// The stretches read off the list itself when its buffer begins with the
// `beforeSize` bytes read, in the written form. Mostly the contacts read
// still stand in the order of their places, and one pass finds them;
// otherwise the most of them that do are found first. Nothing when a
// contact's bytes reach across the end of the bytes read.
std::optional<Layout> LayoutOf(std::size_t beforeSize, const ContactList& after,
                               const std::vector<std::size_t>* moved) {
    Layout layout;
    if (moved != nullptr) {
        // The change told what it moved: every other contact read stays.
        if (std::optional<Layout> quick = LayoutAroundMoved(beforeSize, after, *moved)) {
            return quick;
        }
        std::vector<bool> inPlace(after.size(), true);
        for (std::size_t i : *moved) inPlace[i] = false;
        if (MakeLayout(beforeSize, after, &inPlace, layout) == LayoutPass::Done) return layout;
        return std::nullopt;
    }
    const LayoutPass pass = MakeLayout(beforeSize, after, nullptr, layout);
    if (pass == LayoutPass::Done) return layout;
    if (pass == LayoutPass::Straddles) return std::nullopt;
    const std::vector<bool> inPlace = after.size() < std::numeric_limits<std::uint32_t>::max()
                                          ? InPlaceOf<std::uint32_t>(beforeSize, after)
                                          : InPlaceOf<std::size_t>(beforeSize, after);
    MakeLayout(beforeSize, after, &inPlace, layout);
    return layout;
}

// The hash of the bytes of `stretch` on the side after, in the runs.
ContentState StateOfAfterSide(const Stretch& stretch, const std::vector<std::string_view>& runs) {
    ContentHasher hasher;
    std::uint64_t at = 0;
    const std::uint64_t from = stretch.afterAt;
    const std::uint64_t to = stretch.afterAt + stretch.afterLength;
    for (std::string_view run : runs) {
        const std::uint64_t end = at + run.size();
        if (end > from && at < to) {
            const std::uint64_t begin = std::max(at, from);
            hasher.Feed(run.substr(static_cast<std::size_t>(begin - at),
                                   static_cast<std::size_t>(std::min(end, to) - begin)));
        }
        at = end;
        if (at >= to) break;
    }
    return hasher.Finish();
}

void Assign(ByteBuffer& content, std::initializer_list<std::string_view> pieces) {
    content.Clear();
    for (std::string_view piece : pieces) content.Append(piece);
}

}  // namespace

ContentState ChangeHistory::StateOfWritten(const ContactList& contacts) {
    return StateOfRuns(WrittenRuns(contacts));
}

// The one hash over the whole content is that of the side before, taken
// at the read; the side after is hashed in its stretches alone, unless it
// is of the same size, where only the whole tells whether anything changed.
ChangeHistory::Entry ChangeHistory::Change(std::string_view before, const ContentState& beforeState,
                                           const ContactList& after,
                                           const std::vector<std::size_t>* moved,
                                           const std::vector<Stretch>* removed) {
    Entry entry;
    entry.before_ = beforeState;
    // The list's buffer begins with the bytes read when a change only
    // added contacts to it and dropped or moved others.
    const std::string_view buffer = after.Bytes();
    std::optional<Layout> layout;
    if (buffer.size() >= before.size() && buffer.data() == before.data())
        layout = removed != nullptr ? Layout{*removed, ContentHasher().Finish()}
                                    : LayoutOf(before.size(), after, moved);
    std::vector<std::string_view> runs;
    if (!layout) {
        runs = WrittenRuns(after);
        const Stretch one = OneStretch(before, runs);
        layout = Layout{{one}, StateOfAfterSide(one, runs)};
    }
    entry.stretches_ = std::move(layout->stretches);
    entry.afterStretches_ = layout->afterStretches;
    std::uint64_t afterSize = before.size();
    std::size_t keptSize = 0;
    for (const Stretch& s : entry.stretches_) keptSize += static_cast<std::size_t>(s.beforeLength);
    entry.kept_.reserve(keptSize);
    for (const Stretch& s : entry.stretches_) {
        afterSize = afterSize - s.beforeLength + s.afterLength;
        entry.kept_.append(before.substr(static_cast<std::size_t>(s.beforeAt),
                                         static_cast<std::size_t>(s.beforeLength)));
    }
    entry.after_.size = afterSize;
    if (entry.stretches_.empty()) {
        entry.empty_ = true;
    } else if (afterSize == before.size()) {
        if (runs.empty()) runs = WrittenRuns(after);
        entry.empty_ = StateOfRuns(runs) == beforeState;
    }
    return entry;
}

ChangeHistory::Entry ChangeHistory::Rewrite(ByteBuffer original, const ContentState& originalState,
                                            const ContactList& after) {
    Entry entry;
    entry.rewrite_ = true;
    entry.before_ = originalState;
    entry.after_ = StateOfWritten(after);
    entry.original_ = std::move(original);
    return entry;
}

void ChangeHistory::Push(Entry entry) {
    if (entry.Empty()) return;
    redo_.clear();
    undo_.push_back(std::move(entry));
}

void ChangeHistory::Clear() {
    undo_.clear();
    redo_.clear();
    lastStepFrom_ = 0;
}

ChangeHistory::Step ChangeHistory::Undo(ByteBuffer& content, const Writer& write) {
    return Take(undo_, redo_, content, write, true, lastStepFrom_);
}

ChangeHistory::Step ChangeHistory::Redo(ByteBuffer& content, const Writer& write) {
    return Take(redo_, undo_, content, write, false, lastStepFrom_);
}

void ChangeHistory::Exchange(const Entry& entry, bool toBefore, std::string_view content,
                             ByteBuffer& out, std::string& replaced) {
    out.ReserveDiscarding(
        static_cast<std::size_t>(toBefore ? entry.before_.size : entry.after_.size));
    std::size_t from = 0;
    std::size_t kept = 0;
    for (const Stretch& s : entry.stretches_) {
        const auto at = static_cast<std::size_t>(toBefore ? s.afterAt : s.beforeAt);
        const auto length = static_cast<std::size_t>(toBefore ? s.afterLength : s.beforeLength);
        const auto put = static_cast<std::size_t>(toBefore ? s.beforeLength : s.afterLength);
        out.Append(content.substr(from, at - from));
        out.Append(std::string_view(entry.kept_).substr(kept, put));
        replaced.append(content.substr(at, length));
        kept += put;
        from = at + length;
    }
    out.Append(content.substr(from));
}

bool ChangeHistory::Swap(const Entry& entry, bool undo, const ByteBuffer& content, ByteBuffer& out,
                         std::string& replaced, std::vector<Stretch>& stretches) {
    if (entry.rewrite_) {
        if (StateOf(content.view()) != (undo ? entry.after_ : entry.before_)) return false;
        if (undo) {
            // The stretch the change made is found against the written form
            // of the original's contacts, which a redo makes again from it.
            const ContactList written = ParseDatabaseBytes(entry.original_.view());
            const Stretch s = OneStretch(written.Bytes(), {content.view()});
            stretches = {s};
            replaced.assign(content.view().substr(s.afterAt, s.afterLength));
            Assign(out, {entry.original_.view()});
        } else {
            const ContactList written = ParseDatabaseBytes(content.view());
            std::string dropped;
            Exchange(entry, false, written.Bytes(), out, dropped);
        }
        return true;
    }
    if (!undo) {
        if (StateOf(content.view()) != entry.before_) return false;
        Exchange(entry, false, content.view(), out, replaced);
        return true;
    }
    // The content is the side after when its stretches are as the change
    // left them and the rest is as it was before: the content made of it
    // with the old stretches is then exactly the side before.
    if (content.size() != entry.after_.size) return false;
    ContentHasher stretchesNow;
    for (const Stretch& s : entry.stretches_)
        stretchesNow.Feed(content.view().substr(static_cast<std::size_t>(s.afterAt),
                                                static_cast<std::size_t>(s.afterLength)));
    if (stretchesNow.Finish() != entry.afterStretches_) return false;
    Exchange(entry, true, content.view(), out, replaced);
    return StateOf(out.view()) == entry.before_;
}

// The entry moves from one side to the other only once the new content is
// written: until then it still holds what it held, and the bytes the step
// replaces wait beside it.
ChangeHistory::Step ChangeHistory::Take(std::vector<Entry>& from, std::vector<Entry>& to,
                                        ByteBuffer& content, const Writer& write, bool undo,
                                        std::uint64_t& changedFrom) {
    if (from.empty()) return Step::Nothing;
    Entry& entry = from.back();
    ByteBuffer out;
    std::string replaced;
    std::vector<Stretch> stretches = entry.stretches_;
    if (!Swap(entry, undo, content, out, replaced, stretches)) return Step::Refused;
    write(out.view());

    content.swap(out);
    entry.stretches_ = std::move(stretches);
    // A rewrite that can be undone keeps the original alone.
    entry.kept_ = std::move(replaced);
    if (entry.rewrite_ && !undo) entry.kept_.clear();
    const Stretch* first = entry.stretches_.empty() ? nullptr : &entry.stretches_.front();
    changedFrom = first == nullptr ? 0 : (undo ? first->beforeAt : first->afterAt);
    to.push_back(std::move(entry));
    from.pop_back();
    return Step::Done;
}

std::size_t ChangeHistory::KeptBytes() const {
    std::size_t kept = 0;
    for (const std::vector<Entry>* side : {&undo_, &redo_})
        for (const Entry& entry : *side) kept += entry.kept_.size() + entry.original_.size();
    return kept;
}

}  // namespace db
