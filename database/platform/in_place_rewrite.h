// Rewriting a database where it stands, for when no new file can take its
// place: the file keeps its identity, owner and permissions. Crash-safe
// through the rollback journal: the old and the new content are journaled
// before the first byte changes, so after a crash, or a failure part-way,
// the next opening finds the old content or the new one, never a mixture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/platform/file_platform.h"
#include "database/platform/rollback_journal.h"

namespace db::platform {

class InPlaceRewrite {
public:
    // `file` is open for reading and writing through `path` and held
    // exclusively until this is destroyed. Journals its content first.
    InPlaceRewrite(File& file, const std::string& path);
    // Uncommitted: puts the old content back. Should that fail too, the
    // journal stays, and the next opening of the file puts it back.
    ~InPlaceRewrite();
    InPlaceRewrite(const InPlaceRewrite&) = delete;
    InPlaceRewrite& operator=(const InPlaceRewrite&) = delete;

    // Takes the next bytes of the new content (into the journal).
    void Write(std::string_view bytes);
    // Writes the new content into the file, ends the file behind it, syncs
    // it and drops the journal.
    void Commit();

private:
    File& file_;
    RollbackJournal journal_;
    bool touched_ = false;
    bool committed_ = false;
};

}  // namespace db::platform
