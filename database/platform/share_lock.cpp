// The policy of the lock beside a database on a share, the same on every
// system, so that a writer on Linux and one on Windows on the same share
// keep each other out: the same folder name, the same owner file, judged by
// the same rules. What each step takes of the system is in
// share_lock_primitives.h.
#include "database/platform/share_lock.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/platform/io_error.h"
#include "database/platform/share_lock_primitives.h"
#include "database/platform/sharing_retry.h"

namespace db::platform {

using namespace sharelock;

namespace {

// The lock file's content: who holds it, and a token no other writer has.
// The token goes last: an owner file without it was never finished.
std::string Content() {
    static unsigned counter = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char token[64];
    std::snprintf(token, sizeof token, "%lld.%u",
                  static_cast<long long>(std::chrono::nanoseconds(now).count()), ++counter);
    return "host " + HostName() + "\nprocess " + std::to_string(ProcessNumber()) + "\nsystem " +
           SystemName() + "\ntoken " + token + "\n";
}

std::string Field(const std::string& content, const std::string& key) {
    const std::string start = key + " ";
    std::size_t at = content.rfind("\n" + start);
    at = content.compare(0, start.size(), start) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    if (at == std::string::npos) return {};
    const std::size_t end = content.find('\n', at);
    return content.substr(at + start.size(),
                          end == std::string::npos ? end : end - at - start.size());
}

// A writer writes its owner file at once after making the folder: one still
// without its last line after this long was left by a writer killed in
// between.
constexpr long long kUnfinishedAfter = 10;

// Whether the owner is a process this writer can look at: of this host
// name and of this system (an owner file without a system is a POSIX
// writer's, as they were first written). A Windows program under Wine has
// numbers of its own beside the Linux processes of the same machine.
bool OwnerHere(const std::string& content) {
    const std::string host = Field(content, "host");
    std::string system = Field(content, "system");
    if (system.empty()) system = "posix";
    return !host.empty() && host == HostName() && system == SystemName();
}

// Left by a writer that died: this host's whose process is gone, one never
// finished, or any older than the bound.
bool IsStale(const std::string& content, long long age) {
    if (Field(content, "token").empty()) return age > kUnfinishedAfter;
    if (OwnerHere(content)) {
        const std::string process = Field(content, "process");
        char* end = nullptr;
        const unsigned long long number = std::strtoull(process.c_str(), &end, 10);
        if (!process.empty() && end != nullptr && *end == '\0' && number > 0 && ProcessGone(number))
            return true;
    }
    return age > std::chrono::seconds(ShareLock::kStaleAfter).count();
}

// The lock is a folder: an exclusive create of a file is not decided by
// the server on every client (through smbnetfs two clients racing both
// make it), while making a folder is, on every file server.
Made CreateLock(const std::string& lock, const std::string& content) {
    const Made made = MakeFolder(lock);
    if (made != Made::Yes) return made;
    const Made written = WriteOwner(lock, content);
    if (written != Made::Yes) RemoveLock(lock);
    return written;
}

// Moves a stale lock folder away under a name of this writer's own, so
// that of several writers taking it over at once only one has it; one that
// finds it has moved a live writer's lock instead (made just after the
// stale one went) puts it back. True when the stale one is gone. Where no
// folder may be renamed (Wine over smbnetfs) the stale lock stays until a
// writer that can rename, or its own writer's host, takes it over.
bool TakeOver(const std::string& lock, const std::string& stale) {
    const std::string aside = lock + "." + std::to_string(ProcessNumber()) + ".stale";
    switch (MoveFolder(lock, aside)) {
        case Moved::Gone:
            return true;
        case Moved::Failed:
            return false;
        case Moved::Yes:
            break;
    }
    std::string moved;
    long long age = 0;
    if (ReadOwner(aside, moved, age) && moved != stale) {
        MoveFolder(aside, lock);
        return false;
    }
    RemoveLock(aside);
    return true;
}

}  // namespace

std::string ShareLock::LockPathOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(PathSeparators());
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + ".lock";
}

ShareLock::ShareLock(const std::string& path, Where where) {
    if (where == Where::NetworkFolders && !OnNetworkFolder(path)) return;
    // Another writer's change is waited out a moment, as a held database
    // is by its opening.
    OpenRidingOutSharing([&] {
        Take(LockPathOf(path));
        return File();
    });
}

void ShareLock::Take(const std::string& lockPath) {
    const std::string content = Content();
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (CreateLock(lockPath, content)) {
            case Made::Yes:
                lockPath_ = lockPath;
                content_ = content;
                return;
            case Made::NotHere:
                return;
            case Made::Taken:
                break;
        }
        std::string found;
        long long age = 0;
        // Gone since the create: try again. A live writer's: wait for it.
        if (ReadOwner(lockPath, found, age)) {
            if (!IsStale(found, age) || !TakeOver(lockPath, found)) break;
        }
    }
    throw IoError(kSharingViolation);
}

// Nobody else removes the lock of a live writer younger than the bound, so
// it is this writer's own.
ShareLock::~ShareLock() {
    if (!lockPath_.empty()) RemoveLock(lockPath_);
}

}  // namespace db::platform
