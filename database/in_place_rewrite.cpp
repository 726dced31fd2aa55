/*
 * Overwrites a file from its start while a journal, set up in the constructor, stays available
 * until Commit has truncated and synced the result.
 */
#include "database/in_place_rewrite.h"

#include "database/file_primitives.h"
#include "database/io_error.h"

namespace db::platform {

InPlaceRewrite::InPlaceRewrite(File& file, const std::string& path)
    : file_(file), journal_(file, IdentityOf(file, path)) {}

InPlaceRewrite::~InPlaceRewrite() {
    if (committed_) return;
    // Best effort: the error that brought us here is the one reported.
    try {
        // If the rollback throws, Remove is skipped, so the journal is not discarded while the
        // file may be half restored.
        if (touched_) journal_.RollBack(file_);
        journal_.Remove();
    } catch (const IoError&) {
    }
}

void InPlaceRewrite::Write(std::string_view bytes) {
    touched_ = true;
    file_.WriteAt(written_, bytes);
    written_ += bytes.size();
}

void InPlaceRewrite::Commit() {
    touched_ = true;
    file_.Truncate(written_);
    file_.Sync();
    journal_.Remove();
    committed_ = true;
}

}  // namespace db::platform
