#include "database/platform/rollback_journal.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "database/platform/io_error.h"
#include "database/platform/journal_error.h"
#include "database/platform/journal_folder.h"

namespace db::platform {

namespace {

// Layout of a journal, all numbers little-endian:
//   0  "PBJ2"
//   4  state: 'W' while it is written, 'C' once complete
//   8  device, 16 file number, 24 length of the old content L,
//   32 length of the path P, 40 length of the new content N,
//   48 checksum of the old content, 56 checksum of the new (8 bytes each)
//   64 the path, then the old content, then the new content.
constexpr std::string_view kMagic = "PBJ2";
constexpr char kWriting = 'W';
constexpr char kComplete = 'C';
constexpr std::uint64_t kStateOffset = 4;
constexpr std::uint64_t kHeaderSize = 64;
constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kJournalEnd = ".journal";

void PutNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t GetNumber(const char* in) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

// FNV-1a: enough to tell a journal cut short or garbled by a lost write,
// which is all it is asked to do.
class Checksum {
public:
    Checksum() = default;
    explicit Checksum(std::uint64_t value) : value_(value) {}
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) value_ = (value_ ^ c) * 0x100000001b3ull;
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// The start of the names of every journal of the file: "<key>-".
std::string JournalStart(const FileIdentity& identity) {
    std::string key;
    PutNumber(key, identity.device);
    PutNumber(key, identity.number);
    key += identity.path;
    Checksum hash;
    hash.Add(key);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx-", static_cast<unsigned long long>(hash.value()));
    return name;
}

struct Lengths {
    std::uint64_t path = 0;
    std::uint64_t old = 0;
    std::uint64_t fresh = 0;  // of the new content
    std::uint64_t oldSum = 0;
    std::uint64_t freshSum = 0;

    std::uint64_t OldOffset() const { return kHeaderSize + path; }
    std::uint64_t FreshOffset() const { return OldOffset() + old; }
};

std::string Header(const FileIdentity& identity, const Lengths& lengths) {
    std::string header(kMagic);
    header.push_back(kWriting);
    header.append(3, '\0');
    PutNumber(header, identity.device);
    PutNumber(header, identity.number);
    PutNumber(header, lengths.old);
    PutNumber(header, identity.path.size());
    PutNumber(header, lengths.fresh);
    PutNumber(header, lengths.oldSum);
    PutNumber(header, lengths.freshSum);
    header += identity.path;
    return header;
}

// Reads exactly `size` bytes at `offset`; false when the file ends first.
bool ReadExactly(File& file, std::uint64_t offset, char* buffer, std::size_t size) {
    while (size > 0) {
        const std::size_t n = file.ReadAt(offset, buffer, size);
        if (n == 0) return false;
        buffer += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Copies `length` bytes from `from` at `fromOffset` to `to` at `toOffset`.
// False when `from` ends first.
bool Copy(File& from, std::uint64_t fromOffset, File& to, std::uint64_t toOffset,
          std::uint64_t length) {
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        if (!ReadExactly(from, fromOffset + done, buffer.get(), size)) return false;
        to.WriteAt(toOffset + done, {buffer.get(), size});
        done += size;
    }
    return true;
}

// The checksum of `length` bytes at `offset`; false when the file ends first.
bool SumOf(File& file, std::uint64_t offset, std::uint64_t length, std::uint64_t& sum) {
    Checksum checksum;
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        if (!ReadExactly(file, offset + done, buffer.get(), size)) return false;
        checksum.Add({buffer.get(), size});
        done += size;
    }
    sum = checksum.value();
    return true;
}

enum class Found { Foreign, Incomplete, Complete };

// What the journal at hand is for the file of `identity`, and for a
// complete one its lengths. Both contents must be whole before either may
// decide anything.
Found Inspect(File& journal, const FileIdentity& identity, Lengths& lengths) {
    char header[kHeaderSize];
    if (!ReadExactly(journal, 0, header, sizeof header)) return Found::Incomplete;
    if (std::string_view(header, kMagic.size()) != kMagic) return Found::Incomplete;
    lengths.path = GetNumber(header + 32);
    if (lengths.path != identity.path.size()) return Found::Foreign;
    std::string path(identity.path.size(), '\0');
    if (!ReadExactly(journal, kHeaderSize, path.data(), path.size())) return Found::Incomplete;
    if (GetNumber(header + 8) != identity.device || GetNumber(header + 16) != identity.number ||
        path != identity.path)
        return Found::Foreign;
    if (header[kStateOffset] != kComplete) return Found::Incomplete;
    lengths.old = GetNumber(header + 24);
    lengths.fresh = GetNumber(header + 40);
    if (journal.Size() != lengths.FreshOffset() + lengths.fresh) return Found::Incomplete;
    std::uint64_t oldSum = 0, freshSum = 0;
    if (!SumOf(journal, lengths.OldOffset(), lengths.old, oldSum) ||
        !SumOf(journal, lengths.FreshOffset(), lengths.fresh, freshSum))
        return Found::Incomplete;
    if (oldSum != GetNumber(header + 48) || freshSum != GetNumber(header + 56))
        return Found::Incomplete;
    return Found::Complete;
}

enum class State {
    Old,    // the old content: nothing to put back
    Torn,   // what the interrupted copy can have left: to be put back
    Stale,  // anything else: changed since, the journal is not its
};

// Whether `length` bytes of the file at `offset` agree with those of the
// journal at `journalOffset`.
bool Agrees(File& file, std::uint64_t offset, File& journal, std::uint64_t journalOffset,
            std::uint64_t length) {
    auto mine = std::make_unique_for_overwrite<char[]>(kChunk);
    auto theirs = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        if (!ReadExactly(file, offset + done, mine.get(), n) ||
            !ReadExactly(journal, journalOffset + done, theirs.get(), n))
            return false;
        if (std::string_view(mine.get(), n) != std::string_view(theirs.get(), n)) return false;
        done += n;
    }
    return true;
}

// Compares the file with the two contents of a complete journal. The copy
// wrote the new content from its start on and ended the file behind it
// last; putting the old one back does the same with the old content. So an
// interruption leaves the first j bytes of the old content, then new bytes
// up to k, then the old content from k on: a file as long as the old one,
// or, where k went beyond it or the file was ended behind the new content,
// as long as k, with no old bytes after it.
State Compare(File& journal, const Lengths& lengths, File& file) {
    const std::uint64_t size = file.Size();
    const std::uint64_t common = std::min(size, lengths.old);
    // How far the file agrees with the old content from its start (j), and
    // from where on to its end (k).
    std::uint64_t oldUpTo = common, oldFrom = 0;
    bool differs = false;
    auto mine = std::make_unique_for_overwrite<char[]>(kChunk);
    auto old = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::uint64_t done = 0; done < common;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, common - done));
        if (!ReadExactly(file, done, mine.get(), n) ||
            !ReadExactly(journal, lengths.OldOffset() + done, old.get(), n))
            return State::Stale;
        for (std::size_t i = 0; i < n; ++i) {
            if (mine[i] == old[i]) continue;
            if (!differs) oldUpTo = done + i;
            differs = true;
            oldFrom = done + i + 1;
        }
        done += n;
    }
    if (size == lengths.old && !differs) return State::Old;
    // New bytes from j to k; for a file of another length than the old
    // content, to its end.
    const std::uint64_t newUpTo = size == lengths.old ? oldFrom : size;
    if (size != lengths.old && size < lengths.old && size != lengths.fresh) return State::Stale;
    if (newUpTo > lengths.fresh) return State::Stale;
    return Agrees(file, oldUpTo, journal, lengths.FreshOffset() + oldUpTo, newUpTo - oldUpTo)
               ? State::Torn
               : State::Stale;
}

// Puts the old content from the journal back into the file.
void PutBack(File& journal, const Lengths& lengths, File& file) {
    if (!Copy(journal, lengths.OldOffset(), file, 0, lengths.old)) throw IoError(kAccessDenied);
    file.Truncate(lengths.old);
    file.Sync();
}

// The folder as the user is shown it: without its closing separator.
std::string Shown(const std::string& folder) {
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

// Removes a journal that counts no more. Another user's may not be ours to
// remove; it stays harmless, as it no longer matches the file, until its
// owner opens the file.
void Drop(const std::string& path) noexcept {
    try {
        RemoveFile(path);
        SyncFolderOf(path);
    } catch (const IoError&) {
    }
}

// Removes the user's own journals whose files are gone or were replaced:
// they can never be put back anywhere, and hold contact data. A journal of
// a file still there waits for that file's next opening, which settles it.
// Best effort.
void RemoveOwnJournalsOfGoneFiles(const std::string& folder, const std::string& keep) {
    // Built in steps: GCC 12 at -O3 sees an overlap in "-" + tag that
    // cannot be.
    std::string end(1, '-');
    end += JournalOwnerTag();
    end += kJournalEnd;
    for (const std::string& name : FolderNamesLike(folder, "", end)) {
        if (name == keep) continue;
        const std::string path = folder + name;
        try {
            File journal = OpenJournalFile(path);
            if (!journal.IsOpen()) continue;
            char header[kHeaderSize];
            if (!ReadExactly(journal, 0, header, sizeof header) ||
                std::string_view(header, kMagic.size()) != kMagic)
                continue;
            std::string file(
                static_cast<std::size_t>(std::min<std::uint64_t>(GetNumber(header + 32), 1 << 16)),
                '\0');
            if (!ReadExactly(journal, kHeaderSize, file.data(), file.size())) continue;
            if (!FileGone(file, GetNumber(header + 8), GetNumber(header + 16))) continue;
            journal = File();
            Drop(path);
        } catch (const IoError&) {
        }
    }
}

}  // namespace

RollbackJournal::RollbackJournal(File& file, const FileIdentity& identity) {
    const std::string folder = JournalFolder();
    if (!UsableJournalFolder(folder, true)) throw JournalUnavailable(Shown(folder));
    const std::string name = JournalStart(identity) + JournalOwnerTag() + std::string(kJournalEnd);
    path_ = folder + name;
    RemoveOwnJournalsOfGoneFiles(folder, name);
    try {
        journal_ = CreateJournalFile(path_, file);
    } catch (const IoError& error) {
        // Refused by what is at the name or by the folder: the folder's
        // fault, said as such. Any other failure is reported as it is.
        const int code = error.code();
        if (code != kAccessDenied && code != kFileNotFound && code != kPathNotFound &&
            code != kFileExists)
            throw;
        throw JournalUnavailable(Shown(folder));
    }
    try {
        // Held exclusively, the file cannot change under the copy; should
        // it end early all the same, the journal keeps what is there.
        pathLength_ = identity.path.size();
        const std::uint64_t length = file.Size();
        const std::uint64_t dataOffset = kHeaderSize + pathLength_;
        Checksum sum;
        auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
        std::uint64_t done = 0;
        while (done < length) {
            const std::size_t n = file.ReadAt(
                done, buffer.get(),
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done)));
            if (n == 0) break;
            const std::string_view bytes(buffer.get(), n);
            sum.Add(bytes);
            journal_.WriteAt(dataOffset + done, bytes);
            done += n;
        }
        oldLength_ = done;
        oldSum_ = sum.value();
        newSum_ = Checksum().value();
        Lengths lengths{pathLength_, oldLength_, 0, oldSum_, newSum_};
        journal_.WriteAt(0, Header(identity, lengths));
        identity_ = identity;
    } catch (...) {
        journal_ = File();
        Drop(path_);
        throw;
    }
}

void RollbackJournal::Append(std::string_view bytes) {
    journal_.WriteAt(kHeaderSize + pathLength_ + oldLength_ + newLength_, bytes);
    Checksum sum(newSum_);
    sum.Add(bytes);
    newSum_ = sum.value();
    newLength_ += bytes.size();
}

void RollbackJournal::CopyNewContentInto(File& file) {
    const Lengths lengths{pathLength_, oldLength_, newLength_, oldSum_, newSum_};
    journal_.WriteAt(0, Header(identity_, lengths));
    journal_.Truncate(lengths.FreshOffset() + lengths.fresh);
    journal_.Sync();
    // Complete only once everything before the mark is on the disk.
    journal_.WriteAt(kStateOffset, std::string_view(&kComplete, 1));
    journal_.Sync();
    SyncFolderOf(path_);
    if (!Copy(journal_, lengths.FreshOffset(), file, 0, lengths.fresh))
        throw IoError(kAccessDenied);
    file.Truncate(lengths.fresh);
}

void RollbackJournal::RollBack(File& file) {
    PutBack(journal_, {pathLength_, oldLength_, newLength_, oldSum_, newSum_}, file);
}

void RollbackJournal::Remove() {
    // Kept open until its name is gone, so that a failed removal can still
    // roll back.
    RemoveFile(path_);
    journal_ = File();
    SyncFolderOf(path_);
}

bool SettleJournal(File& file, const std::string& path, bool exclusive) {
    const std::string folder = JournalFolder();
    // Where journals cannot be looked at, there are none of ours to settle;
    // reading goes on, and a write that needs one is refused when it asks.
    if (!UsableJournalFolder(folder, false)) return true;
    const FileIdentity identity = IdentityOf(file, path);
    const std::string start = JournalStart(identity);
    const std::string own = start + JournalOwnerTag() + std::string(kJournalEnd);
    for (const std::string& name : FolderNamesLike(folder, start, std::string(kJournalEnd))) {
        const std::string journalPath = folder + name;
        File journal = OpenJournalFile(journalPath);
        if (!journal.IsOpen()) continue;
        Lengths lengths;
        switch (Inspect(journal, identity, lengths)) {
            case Found::Foreign:
                continue;
            case Found::Incomplete:
                // Its writer was stopped before it touched the file. Whoever
                // holds the file, shared or exclusive, keeps writers out, so
                // no live writer can own this journal.
                journal = File();
                Drop(journalPath);
                continue;
            case Found::Complete:
                break;
        }
        // A journal whose owner could not have written the file was put
        // there by someone else: it counts for nothing.
        if (!OwnerMayWrite(journal, file)) continue;
        const State state = Compare(journal, lengths, file);
        if (state == State::Torn) {
            if (!exclusive) return false;
            PutBack(journal, lengths, file);
        }
        journal = File();
        // Our own journal that stayed after putting back would match the
        // file once more: its failure is reported. The others' are their
        // owners' to remove.
        if (state == State::Torn && name == own) {
            RemoveFile(journalPath);
            SyncFolderOf(journalPath);
        } else {
            Drop(journalPath);
        }
    }
    return true;
}

}  // namespace db::platform
