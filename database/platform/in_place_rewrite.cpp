#include "database/platform/in_place_rewrite.h"

#include "database/platform/file_primitives.h"
#include "database/platform/io_error.h"

namespace db::platform {

InPlaceRewrite::InPlaceRewrite(File& file, const std::string& path)
    : file_(file), journal_(file, IdentityOf(file, path)) {}

InPlaceRewrite::~InPlaceRewrite() {
    if (committed_) return;
    // Best effort: the error that brought us here is the one reported.
    try {
        if (touched_) journal_.RollBack(file_);
        journal_.Remove();
    } catch (const IoError&) {
    }
}

void InPlaceRewrite::Write(std::string_view bytes) {
    // Into the journal only: the file stays as it is until the journal
    // holds the new content whole, so that the next opening can tell what
    // an interrupted copy left from a later change by someone else.
    journal_.Append(bytes);
}

void InPlaceRewrite::Commit() {
    touched_ = true;
    journal_.CopyNewContentInto(file_);
    file_.Sync();
    journal_.Remove();
    committed_ = true;
}

}  // namespace db::platform
