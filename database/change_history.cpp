#include "database/change_history.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "database/record_parser.h"

namespace db {

namespace {

using Stretch = ChangeHistory::Entry::Stretch;

constexpr std::size_t kNoContact = ~std::size_t{0};

// The written form of a list as a replace writes it: the bytes of contacts
// that lie side by side in the list's buffer go out as one run.
std::vector<std::string_view> WrittenRuns(const ContactList& contacts) {
    std::vector<std::string_view> runs;
    const std::string_view bytes = contacts.Bytes();
    std::size_t begin = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (contacts.BeginOf(i) != end) {
            if (end != begin) runs.push_back(bytes.substr(begin, end - begin));
            begin = contacts.BeginOf(i);
        }
        end = contacts.EndOf(i);
    }
    if (end != begin) runs.push_back(bytes.substr(begin, end - begin));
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

// Which contacts of `after` stand where they stood in the content before
// (`begins[i]` their place there, kNew for a contact that was not there):
// the most of them whose places rise from one to the next. The others were
// moved (the selection sort moves contacts of equal names) and count as
// taken out at their old place and put in at their new one.
constexpr std::uint64_t kNew = ~std::uint64_t{0};

std::vector<bool> InPlace(const std::vector<std::uint64_t>& begins) {
    std::vector<bool> inPlace(begins.size(), false);
    // Mostly they all rise already.
    std::uint64_t last = 0;
    bool rising = true;
    for (std::uint64_t b : begins) {
        if (b == kNew) continue;
        if (b < last) rising = false;
        last = b + 1;
    }
    if (rising) {
        for (std::size_t i = 0; i < begins.size(); ++i) inPlace[i] = begins[i] != kNew;
        return inPlace;
    }
    // The longest rising run, by patience: tails[k] ends the best run of
    // k + 1 contacts found so far, and each contact remembers the one
    // before it in its run.
    std::vector<std::size_t> tails;
    std::vector<std::size_t> previous(begins.size(), kNoContact);
    for (std::size_t i = 0; i < begins.size(); ++i) {
        if (begins[i] == kNew) continue;
        const auto place =
            std::lower_bound(tails.begin(), tails.end(), begins[i],
                             [&](std::size_t t, std::uint64_t b) { return begins[t] < b; });
        if (place != tails.begin()) previous[i] = *(place - 1);
        if (place == tails.end())
            tails.push_back(i);
        else
            *place = i;
    }
    for (std::size_t i = tails.empty() ? kNoContact : tails.back(); i != kNoContact;
         i = previous[i])
        inPlace[i] = true;
    return inPlace;
}

// The stretches read off the list itself when its buffer begins with the
// `beforeSize` bytes read, in the written form: a contact whose bytes lie
// there was in the file at that place, any other one is new. Nothing when
// a contact's bytes reach across the end of those bytes.
std::optional<std::vector<Stretch>> StretchesOfLayout(std::size_t beforeSize,
                                                      const ContactList& after) {
    std::vector<std::uint64_t> begins(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::uint64_t begin = after.BeginOf(i);
        if (begin < beforeSize && after.EndOf(i) > beforeSize) return std::nullopt;
        begins[i] = begin < beforeSize ? begin : kNew;
    }
    const std::vector<bool> inPlace = InPlace(begins);

    std::vector<Stretch> stretches;
    std::optional<Stretch> open;
    std::uint64_t cursor = 0;  // in the content before
    std::uint64_t at = 0;      // in the content after
    const auto opened = [&]() -> Stretch& {
        if (!open) open = Stretch{cursor, 0, at, 0};
        return *open;
    };
    const auto close = [&] {
        if (open) stretches.push_back(*open);
        open.reset();
    };
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::uint64_t length = after.EndOf(i) - after.BeginOf(i);
        // A contact that overlaps the one before it in place cannot stand
        // in place too; it counts as new.
        if (!inPlace[i] || begins[i] < cursor) {
            opened().afterLength += length;
        } else {
            if (begins[i] > cursor) opened().beforeLength += begins[i] - cursor;
            close();
            cursor = begins[i] + length;
        }
        at += length;
    }
    if (cursor < beforeSize) opened().beforeLength += beforeSize - cursor;
    close();
    return stretches;
}

void Assign(ByteBuffer& content, std::initializer_list<std::string_view> pieces) {
    content.Clear();
    for (std::string_view piece : pieces) content.Append(piece);
}

}  // namespace

ContentState ChangeHistory::StateOfWritten(const ContactList& contacts) {
    return StateOfRuns(WrittenRuns(contacts));
}

ChangeHistory::Entry ChangeHistory::Change(std::string_view before, const ContentState& beforeState,
                                           const ContactList& after) {
    const std::vector<std::string_view> runs = WrittenRuns(after);
    Entry entry;
    entry.before_ = beforeState;
    entry.after_ = StateOfRuns(runs);
    // The list's buffer begins with the bytes read when a change only
    // added contacts to it and dropped or moved others.
    const std::string_view buffer = after.Bytes();
    std::optional<std::vector<Stretch>> stretches;
    if (buffer.size() >= before.size() && buffer.data() == before.data())
        stretches = StretchesOfLayout(before.size(), after);
    entry.stretches_ =
        stretches ? std::move(*stretches) : std::vector<Stretch>{OneStretch(before, runs)};
    for (const Stretch& s : entry.stretches_)
        entry.kept_.append(before.substr(s.beforeAt, s.beforeLength));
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

// The entry moves from one side to the other only once the new content is
// written: until then it still holds what it held, and the bytes the step
// replaces wait beside it.
ChangeHistory::Step ChangeHistory::Take(std::vector<Entry>& from, std::vector<Entry>& to,
                                        ByteBuffer& content, const Writer& write, bool undo,
                                        std::uint64_t& changedFrom) {
    if (from.empty()) return Step::Nothing;
    Entry& entry = from.back();
    if (StateOf(content.view()) != (undo ? entry.after_ : entry.before_)) return Step::Refused;

    ByteBuffer out;
    std::string replaced;
    std::vector<Stretch> stretches = entry.stretches_;
    if (!entry.rewrite_) {
        Exchange(entry, undo, content.view(), out, replaced);
    } else if (undo) {
        // The stretch the change made is found against the written form of
        // the original's contacts, which a redo makes again from it.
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
