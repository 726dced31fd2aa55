// The directory's part in the change history: what each change is noted as,
// and the locked undo and redo steps.
#include <algorithm>

#include "database/format/record_parser.h"
#include "database/platform/share_lock.h"
#include "database/store/directory.h"
#include "database/store/record_reading.h"

namespace db {

// Some 0.4 ms of describing an addition at 100 000 contacts (4.4 MB), 3 to
// 5 ms at 1 000 000: below this a thread's start and the wait for it cost
// about as much as they save, as for the hash of the read.
bool Directory::DescribedBeside(const ContactList& list, const ChangeMark& mark) {
    constexpr std::size_t kFrom = 16 * 1024 * 1024;
    return mark.before.size >= kFrom && HoldsBytesRead(list, mark);
}

// The changes append to the list's buffer, so the bytes read are still
// there: the list tells when it gave up its bytes since the read.
bool Directory::HoldsBytesRead(const ContactList& list, const ChangeMark& mark) {
    return mark.writtenForm && list.BytesGivenUp() == mark.bytesGivenUp &&
           list.Bytes().size() >= mark.before.size;
}

ChangeHistory::Entry Directory::DescribeChange(
    const ContactList& list, ByteBuffer& spare, const ChangeMark& mark,
    const std::vector<std::size_t>* moved,
    const std::vector<ChangeHistory::Entry::Stretch>* removed, platform::File& held) {
    // The changes leave the spare buffer alone: its bytes are checked by
    // their hash, on the one change that rewrites a file not in the written
    // form. Should the bytes read be gone, the file, still held and not yet
    // replaced, has them.
    const std::string_view read = mark.writtenForm ? list.Bytes() : spare.view();
    const std::string_view kept =
        read.substr(0, std::min<std::size_t>(read.size(), mark.before.size));
    ByteBuffer again;
    const bool overwritten =
        mark.writtenForm ? !HoldsBytesRead(list, mark) : StateOf(kept) != mark.before;
    if (overwritten) ReadWholeFile(held, again);
    const std::string_view before = overwritten ? again.view() : kept;
    if (mark.writtenForm) return ChangeHistory::Change(before, mark.before, list, moved, removed);
    // The original is taken over, not copied.
    if (!overwritten) again.swap(spare);
    return ChangeHistory::Rewrite(std::move(again), mark.before, list);
}

ChangeResult Directory::Undo() {
    return TakeStep(true);
}

ChangeResult Directory::Redo() {
    return TakeStep(false);
}

// One read and, when the file holds what the step expects, one replace,
// the file held throughout as for a change; contacts() is then listed from
// the content written, or from the content read when the step is refused.
ChangeResult Directory::TakeStep(bool undo) {
    if (undo ? !history_.CanUndo() : !history_.CanRedo()) return ChangeResult::NothingToDo();
    const std::string& path = file_.path();
    const platform::ShareLock shareLock(path);
    platform::File held = platform::OpenForAppending(path);
    // A buffer of its own, given back at the end: the list keeps the
    // content, and nothing else of the file's size stays behind.
    ByteBuffer content;
    ReadWholeFile(held, content);
    const auto write = [&](std::string_view written) {
        platform::Replacement replacement(path, &held, shareLock.exclusion());
        replacement.Write(written);
        replacement.Commit();
    };
    const ChangeHistory::Step step =
        undo ? history_.Undo(content, write) : history_.Redo(content, write);
    ListContent(content);
    if (step != ChangeHistory::Step::Done) return ChangeResult::Refusal();
    // The first contact whose bytes reach past the point where the step
    // began to change the file.
    const std::uint64_t from = history_.LastStepFrom();
    std::size_t first = 0;
    std::size_t last = contacts_.size();
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (contacts_.EndOf(middle) <= from)
            first = middle + 1;
        else
            last = middle;
    }
    return ChangeResult::Made(first);
}

void Directory::ListContent(ByteBuffer& bytes) {
    ByteBuffer& storage = contacts_.StorageForReading();
    storage.swap(bytes);
    if (contacts_.IndexWrittenForm()) return;
    // Any other content is read by the rules, as a read of the file would.
    storage.swap(bytes);
    ParseDatabaseBytes(bytes.view(), contacts_);
}

}  // namespace db
