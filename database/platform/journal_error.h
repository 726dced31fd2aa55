// The refusal of a rewrite in place that needs a journal and cannot have
// one: the journal folder is missing and cannot be made, is no folder, is
// closed to the user, or holds something else at the journal's name.
// Rewriting without a journal could leave a torn file after a crash, so the
// write is refused; reading and the safe replacement need no journal and go
// on. It carries the folder, which the user or his administrator must mend.
#pragma once

#include <string>

#include "database/platform/io_error.h"

namespace db {

class JournalUnavailable : public IoError {
public:
    explicit JournalUnavailable(std::string folder)
        : IoError(kAccessDenied), folder_(std::move(folder)) {}
    // The folder as the platform names it (UTF-8 on Windows).
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace db
