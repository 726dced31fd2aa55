// The file tests meet many sharing conflicts that last (a lock held by a
// child until the test lets it go); each would wait out its retries for
// about a second. Here they are tried again at once; the tests of the
// waiting itself put the real pause back.
#include <chrono>

#include "database/platform/sharing_retry.h"

namespace {

const bool kNoPause = [] {
    db::SharingRetry().pause = [](std::chrono::milliseconds) {};
    return true;
}();

}  // namespace
