// A lock beside a database on a network share, as office programs keep one
// there.
//
// Some clients of a file server keep byte-range locks in the local kernel
// only (the smbnetfs FUSE client of Samba, for one): a writer's lock on one
// workstation does not stop a writer on another, and two read-change-replace
// rounds at once lose one of the changes. What such a share does decide on
// the server is making a folder (an exclusive create of a file it does not:
// two clients racing both make it). So on a folder of a network or FUSE
// file system every writer first makes the folder `.NAME.lock` beside the
// database `NAME`, with a file `owner` in it holding the writer's host,
// process and a token of its own, and removes it when the change is in the
// file; a writer that still finds it there after a moment's wait gives
// "I/O error 32.", as for a locked database.
//
// A lock left by a writer that died is taken over: one of this host whose
// process is gone at once, one whose owner file was never finished after a
// few seconds, one of another host once it is older than kStaleAfter. A
// folder that takes no new name (no write permission, a read-only share)
// gets no lock: the writer goes on with the system's locks alone, as before.
#pragma once

#include <chrono>
#include <string>

#include "database/platform/file_platform.h"

namespace db::platform {

class ShareLock {
public:
    enum class Where {
        NetworkFolders,  // only where locks may not reach other clients
        Always,          // wherever the folder takes the file (tests)
    };

    // How old another host's lock must be to count as left behind:
    // well beyond any one change of a database, however large.
    static constexpr std::chrono::minutes kStaleAfter{5};

    // Takes the lock of the database at `path` where it is needed, waiting
    // a moment for another writer as the opening of a held database does
    // (sharing_retry.h); IoError(32) while another writer still holds it.
    explicit ShareLock(const std::string& path, Where where = Where::NetworkFolders);
    // Removes the lock, this writer's own.
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

    bool held() const { return !lockPath_.empty(); }
    // What keeps other writers out of a replacement under this lock.
    Exclusion exclusion() const { return held() ? Exclusion::ShareLock : Exclusion::Handle; }
    // The lock folder's name for the database at `path`.
    static std::string LockPathOf(const std::string& path);

private:
    // One try: made, or not needed; IoError(32) while another holds it.
    void Take(const std::string& lockPath);

    std::string lockPath_;  // empty when no lock was made
    std::string content_;   // what this writer wrote into it
};

}  // namespace db::platform
