// The policy of the safe replacement, the same on every system: a new file
// beside the old one, named so that a writer's leftovers can be told and
// cleaned up, made again under another name while the name is taken, put
// in the old file's place whole; and where no new file may be made or put
// there, the old file rewritten where it stands through the rollback
// journal. What each step takes of the system is in file_primitives.h.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/platform/file_platform.h"
#include "database/platform/file_primitives.h"
#include "database/platform/in_place_rewrite.h"
#include "database/platform/io_error.h"
#include "database/platform/sharing_retry.h"

namespace db::platform {

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr std::size_t kTagDigits = 8;
constexpr int kMaxAttempts = 100;

// A new name in `folder` for a new file of the database `name`.
std::string NewFileName(const std::string& folder, const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long tag = (static_cast<unsigned long long>(ProcessNumber()) << 32) ^
                                   static_cast<unsigned long long>(now) ^ (++counter * 2654435761u);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%08llx%s", tag & 0xffffffffull, kTemporaryEnd.data());
    return folder + NewFileStart(folder, name) + suffix;
}

}  // namespace

// "." + the name + ".", the name cut to stay within the limits of a name
// and of a path; a tag of hex digits and the end follow.
std::string NewFileStart(const std::string& folder, const std::string& name) {
    const std::size_t fixed = PathUnits(folder) + 2 + kTagDigits + kTemporaryEnd.size();
    const std::size_t most = MaxPathUnits();
    const std::size_t room = fixed >= most ? 0 : std::min<std::size_t>(200, most - fixed);
    std::string start = ".";
    start.append(CutName(name, room));
    start.push_back('.');
    return start;
}

bool IsNewFileOf(const std::string& entry, const std::string& start, std::string_view end) {
    if (entry.size() != start.size() + kTagDigits + end.size()) return false;
    if (entry.compare(0, start.size(), start) != 0) return false;
    if (entry.compare(start.size() + kTagDigits, end.size(), end) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(start.size()),
                       entry.begin() + static_cast<std::ptrdiff_t>(start.size() + kTagDigits),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The new file beside the target, or the target itself when it is
// rewritten in place.
struct Replacement::State {
    void Open(const std::string& path, File* held);
    void RemoveLeftNewFiles();
    void MakeNewFile();
    void Flush();
    void Put(std::string_view bytes);
    void Abandon() noexcept;
    void Commit();
    void CommitInPlace();
    void RewriteInPlaceFromNewFile();
    Placing PutInPlaceClosed();
    void Reopen();

    std::string target_;
    std::string folder_;
    std::string name_;
    std::string newFile_;
    File lock_;
    File* locked_ = nullptr;  // the target, held exclusively: `held` or lock_
    File output_;
    bool created_ = false;
    bool committed_ = false;
    bool existed_ = false;
    KeptProperties kept_;
    std::uint64_t written_ = 0;
    std::string buffer_;
    std::unique_ptr<InPlaceRewrite> inPlace_;
    Exclusion exclusion_ = Exclusion::Handle;
};

Replacement::Replacement(const std::string& path, File* held, Exclusion exclusion)
    : state_(std::make_unique<State>()) {
    state_->exclusion_ = exclusion;
    state_->Open(path, held);
}

Replacement::~Replacement() {
    if (!state_->committed_) state_->Abandon();
}

// A large run (most of a file, as a change writes it) goes out as it
// stands rather than through the buffer, which would copy all of it once
// more.
void Replacement::Write(std::string_view bytes) {
    if (bytes.size() >= kWriteChunk) {
        state_->Flush();
        state_->Put(bytes);
        return;
    }
    state_->buffer_.append(bytes);
    if (state_->buffer_.size() >= kWriteChunk) state_->Flush();
}

void Replacement::Commit() {
    state_->Commit();
}

void Replacement::State::Open(const std::string& path, File* held) {
    CheckPath(path);
    target_ = path;
    // Held against other writers and readers until it is replaced; a
    // reader of the old content gives 32 there.
    existed_ = TakeTarget(target_, held, lock_, kept_);
    if (existed_) locked_ = held != nullptr ? held : &lock_;
    SplitPath(target_, folder_, name_);
    if (name_.empty()) throw IoError(kPathNotFound);
    CheckFolderOf(target_);
    // Holding the file, this writer is the only one of it: every new file
    // of it that nobody holds was left by a writer that died.
    if (existed_) RemoveLeftNewFiles();
    MakeNewFile();
}

// A writer killed between making its new file and putting it in place
// leaves the file behind; a whole one (".new") was never put in place
// either, the database holds the content before it. Best effort: what
// cannot be looked at or removed stays.
void Replacement::State::RemoveLeftNewFiles() {
    const std::string start = NewFileStart(folder_, name_);
    const std::vector<std::string> names = NamesStartingWith(folder_, start);
    for (const std::string_view end : {kTemporaryEnd, kCompleteEnd}) {
        for (const std::string& entry : names)
            if (IsNewFileOf(entry, start, end)) RemoveIfLeft(folder_ + entry);
    }
}

void Replacement::State::MakeNewFile() {
    for (int attempt = 0;; ++attempt) {
        newFile_ = NewFileName(folder_, name_);
        NewFile made = CreateNewFile(newFile_, existed_);
        if (made.outcome == NewFile::Outcome::Made) {
            output_ = std::move(made.file);
            created_ = true;
            break;
        }
        if (made.outcome == NewFile::Outcome::NameTaken && attempt < kMaxAttempts) continue;
        // A database the user may write in a folder where the user may not
        // make files has always been changeable: the file was rewritten
        // where it stands. Rather than lock the user out of their own data,
        // rewrite it in place, crash-safe through the journal. Only then:
        // everywhere else the safe replacement stays, and a read-only file,
        // a missing folder or a new file in such a folder are still refused.
        if (existed_ && made.outcome == NewFile::Outcome::NoNewFiles) {
            inPlace_ = std::make_unique<InPlaceRewrite>(*locked_, target_);
            return;
        }
        throw IoError(made.code);
    }
    try {
        PrepareNewFile(output_, existed_, kept_);
    } catch (...) {
        Abandon();
        throw;
    }
}

void Replacement::State::Abandon() noexcept {
    // In place, destroying the rewrite puts the old content back.
    inPlace_.reset();
    if (output_.IsOpen()) {
        File output = std::move(output_);
    }
    if (created_) {
        try {
            RemoveFile(newFile_);
        } catch (...) {
        }
        created_ = false;
    }
}

void Replacement::State::Flush() {
    if (buffer_.empty()) return;
    Put(buffer_);
    buffer_.clear();
}

void Replacement::State::Put(std::string_view bytes) {
    if (inPlace_ != nullptr) {
        inPlace_->Write(bytes);
    } else {
        WriteNewFile(output_, written_, bytes);
        written_ += bytes.size();
    }
}

void Replacement::State::CommitInPlace() {
    inPlace_->Commit();
    committed_ = true;
    inPlace_.reset();
    // Still under the exclusive lock until here. The new content is on
    // the disk; a failing close is reported all the same.
    locked_->Close();
}

// The new content, written to the new file already, goes into the target
// where it stands. The new file's name goes first: should the program die
// now, nothing of it is left behind. A file server that keeps the name of
// an open file (SMB) refuses that; the name then goes after the copy, and a
// crash before it leaves a new file that the next writer removes.
void Replacement::State::RewriteInPlaceFromNewFile() {
    File source = OpenNewFileForReading(newFile_);
    try {
        RemoveFile(newFile_);
        created_ = false;
    } catch (const IoError&) {
    }
    inPlace_ = std::make_unique<InPlaceRewrite>(*locked_, target_);
    auto chunk = std::make_unique_for_overwrite<char[]>(kWriteChunk);
    for (std::uint64_t offset = 0;;) {
        const std::size_t n = source.ReadAt(offset, chunk.get(), kWriteChunk);
        if (n == 0) break;
        inPlace_->Write({chunk.get(), n});
        offset += n;
    }
    if (created_) {
        source = File();
        try {
            RemoveFile(newFile_);
            created_ = false;
        } catch (const IoError&) {
        }
    }
    CommitInPlace();
}

// The share lock keeps the other writers out, so the held file may go for
// the moment of the rename, which the server refuses over an open file.
// Readers and a client's late close on the server are waited out as a held
// database is; should they last, the change gives 32 and the database is
// as it was. Another refusal is rewritten in place under the file opened
// again.
Placing Replacement::State::PutInPlaceClosed() {
    { File old = std::move(*locked_); }
    Placing placed = Placing::Busy;
    try {
        OpenRidingOutSharing([&] {
            placed = PutInPlace(newFile_, created_, target_, existed_, kept_);
            if (placed == Placing::Busy) throw IoError(kSharingViolation);
            return File();
        });
    } catch (...) {
        try {
            Reopen();
        } catch (...) {
        }
        throw;
    }
    if (placed == Placing::Refused) Reopen();
    return placed;
}

// The target as it was held: nobody but this writer (through the share
// lock) has changed it since.
void Replacement::State::Reopen() {
    *locked_ = OpenForAppending(target_);
}

void Replacement::State::Commit() {
    Flush();
    if (inPlace_ != nullptr) {
        CommitInPlace();
        return;
    }
    output_.Sync();
    output_.Close();
    const Placing placed = exclusion_ == Exclusion::ShareLock && existed_
                               ? PutInPlaceClosed()
                               : PutInPlace(newFile_, created_, target_, existed_, kept_);
    if (placed != Placing::Placed) {
        RewriteInPlaceFromNewFile();
        return;
    }
    created_ = false;
    committed_ = true;
    SyncFolderOf(target_);
    // The old file is gone from its name; nothing was written to it, so how
    // its close goes changes nothing.
    File old = std::move(lock_);
}

}  // namespace db::platform
