#include "database/rollback_journal.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "database/io_error.h"

namespace db::platform {

namespace {

// Layout of a journal, all numbers little-endian:
//   0  "PBJ1"
//   4  state: 'W' while it is written, 'C' once complete
//   8  device, 16 file number, 24 length of the old content L,
//   32 length of the path P (8 bytes each)
//   40 the path, then the old content, then a checksum of the old content.
constexpr std::string_view kMagic = "PBJ1";
constexpr char kWriting = 'W';
constexpr char kComplete = 'C';
constexpr std::uint64_t kStateOffset = 4;
constexpr std::uint64_t kHeaderSize = 40;
constexpr std::size_t kChunk = 1 << 20;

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
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) value_ = (value_ ^ c) * 0x100000001b3ull;
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

std::string JournalName(const FileIdentity& identity) {
    std::string key;
    PutNumber(key, identity.device);
    PutNumber(key, identity.number);
    key += identity.path;
    Checksum hash;
    hash.Add(key);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.journal",
                  static_cast<unsigned long long>(hash.value()));
    return name;
}

std::string Header(const FileIdentity& identity, std::uint64_t length) {
    std::string header(kMagic);
    header.push_back(kWriting);
    header.append(3, '\0');
    PutNumber(header, identity.device);
    PutNumber(header, identity.number);
    PutNumber(header, length);
    PutNumber(header, identity.path.size());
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

// Copies `length` bytes from `from` at `fromOffset` to `to` at `toOffset`,
// adding them to `sum`. False when `from` ends first.
bool Copy(File& from, std::uint64_t fromOffset, File& to, std::uint64_t toOffset,
          std::uint64_t length, Checksum* sum) {
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        if (!ReadExactly(from, fromOffset + done, buffer.get(), size)) return false;
        const std::string_view bytes(buffer.get(), size);
        if (sum != nullptr) sum->Add(bytes);
        to.WriteAt(toOffset + done, bytes);
        done += size;
    }
    return true;
}

enum class Found { Foreign, Incomplete, Complete };

// What the journal at hand is for the file of `identity`; for a complete
// one, also where its old content starts and how long it is.
Found Inspect(File& journal, const FileIdentity& identity, std::uint64_t& dataOffset,
              std::uint64_t& length) {
    char header[kHeaderSize];
    if (!ReadExactly(journal, 0, header, sizeof header)) return Found::Incomplete;
    if (std::string_view(header, kMagic.size()) != kMagic) return Found::Incomplete;
    const std::uint64_t pathLength = GetNumber(header + 32);
    if (pathLength != identity.path.size()) return Found::Foreign;
    std::string path(identity.path.size(), '\0');
    if (!ReadExactly(journal, kHeaderSize, path.data(), path.size())) return Found::Incomplete;
    if (GetNumber(header + 8) != identity.device || GetNumber(header + 16) != identity.number ||
        path != identity.path)
        return Found::Foreign;
    if (header[kStateOffset] != kComplete) return Found::Incomplete;
    dataOffset = kHeaderSize + pathLength;
    length = GetNumber(header + 24);
    if (journal.Size() != dataOffset + length + 8) return Found::Incomplete;
    // The old content must be whole before it may overwrite anything.
    Checksum sum;
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        if (!ReadExactly(journal, dataOffset + done, buffer.get(), size)) return Found::Incomplete;
        sum.Add({buffer.get(), size});
        done += size;
    }
    char stored[8];
    if (!ReadExactly(journal, dataOffset + length, stored, sizeof stored)) return Found::Incomplete;
    return GetNumber(stored) == sum.value() ? Found::Complete : Found::Incomplete;
}

// Runs a step on the state folder or a journal in it: its failure is the
// folder's, which the user has to mend, not the database's.
template <class Step>
auto InStateFolder(const std::string& folder, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const StateFolderError&) {
        throw;
    } catch (const IoError& error) {
        throw StateFolderError(error.code(), folder);
    }
}

// Puts `length` bytes of old content from the journal back into the file.
void PutBack(File& journal, std::uint64_t dataOffset, std::uint64_t length, File& file) {
    if (!Copy(journal, dataOffset, file, 0, length, nullptr)) throw IoError(kAccessDenied);
    file.Truncate(length);
    file.Sync();
}

}  // namespace

RollbackJournal::RollbackJournal(File& file, const FileIdentity& identity) {
    const std::string named = StateFolder(false);
    if (named.empty()) throw StateFolderError(kPathNotFound, named);
    const std::string folder = InStateFolder(named, [] { return StateFolder(true); });
    path_ = folder + JournalName(identity);
    try {
        journal_ = InStateFolder(folder, [this] { return CreatePrivateFile(path_); });
        // Held exclusively, the file cannot change under the copy; should
        // it end early all the same, the journal keeps what is there.
        std::uint64_t length = file.Size();
        std::string header = Header(identity, length);
        const std::uint64_t dataOffset = header.size();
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
        if (done != length) header = Header(identity, length = done);
        std::string trailer;
        PutNumber(trailer, sum.value());
        journal_.WriteAt(dataOffset + length, trailer);
        journal_.WriteAt(0, header);
        journal_.Sync();
        // Complete only once everything before the mark is on the disk.
        journal_.WriteAt(kStateOffset, std::string_view(&kComplete, 1));
        journal_.Sync();
        SyncFolderOf(path_);
        length_ = length;
    } catch (...) {
        journal_ = File();
        try {
            RemoveFile(path_);
        } catch (const IoError&) {
            // Never marked complete, it is dropped at the next opening.
        }
        throw;
    }
}

void RollbackJournal::RollBack(File& file) {
    const std::uint64_t dataOffset = journal_.Size() - length_ - 8;
    PutBack(journal_, dataOffset, length_, file);
}

void RollbackJournal::Remove() {
    // Kept open until its name is gone, so that a failed removal can still
    // roll back.
    RemoveFile(path_);
    journal_ = File();
    SyncFolderOf(path_);
}

bool SettleJournal(File& file, const std::string& path, bool exclusive) {
    const std::string folder = StateFolder(false);
    if (folder.empty()) return true;
    const FileIdentity identity = IdentityOf(file, path);
    const std::string journalPath = folder + JournalName(identity);
    File journal = InStateFolder(folder, [&] { return OpenExistingFile(journalPath); });
    if (!journal.IsOpen()) return true;
    std::uint64_t dataOffset = 0, length = 0;
    switch (Inspect(journal, identity, dataOffset, length)) {
        case Found::Foreign:
            return true;
        case Found::Incomplete:
            // Its writer was stopped before it touched the file. Whoever
            // holds the file, shared or exclusive, keeps writers out, so no
            // live writer can own this journal.
            journal = File();
            try {
                RemoveFile(journalPath);
            } catch (const IoError&) {
                // Harmless where it stays: it is never applied.
            }
            return true;
        case Found::Complete:
            break;
    }
    if (!exclusive) return false;
    PutBack(journal, dataOffset, length, file);
    journal = File();
    // A journal that stayed would put these bytes back once more over
    // whatever the file holds by then: its failure is reported.
    RemoveFile(journalPath);
    SyncFolderOf(journalPath);
    return true;
}

}  // namespace db::platform
