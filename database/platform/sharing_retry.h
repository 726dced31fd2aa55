// Short sharing conflicts ridden out. On Windows an antivirus scanner, the
// search indexer, a backup program, the shell or another copy of the
// program opens a file for a moment without sharing it; a user's add or
// delete that meets such a moment should not fail for it. So an opening
// refused for sharing (32, 33, and the POSIX lock refusal, which maps to 32)
// is tried again, about ten times within about a second with growing
// pauses, as SQLite's Windows layer does for the same reason; only a
// conflict that lasts longer reaches the user.
//
// The pause and the word to the window that a wait goes on are in a table
// of calls, so that tests need not wait and the window can show its busy
// cursor without this layer knowing of windows.
#pragma once

#include <chrono>
#include <functional>

#include "database/platform/file_platform.h"

namespace db {

struct SharingRetryCalls {
    void (*pause)(std::chrono::milliseconds);
    // True before the first pause of an opening, false once it is over,
    // whether the file was had or not.
    void (*waiting)(bool);
};

// The calls in use; tests and the window replace them.
SharingRetryCalls& SharingRetry();
// A real pause of the thread, and nobody told of the wait.
SharingRetryCalls RealSharingRetryCalls();

// Whether an error code is a sharing or lock conflict, worth waiting out.
bool IsSharingConflict(int code);

// The opening tries at most this often.
inline constexpr int kSharingTries = 10;
// The pause after the given failed try (1 for the first): 20 ms, 40 ms, ...,
// 180 ms after the ninth, 900 ms in all.
std::chrono::milliseconds SharingPause(int failedTry);

// Runs `open` until it returns, throws anything but a sharing conflict, or
// has been refused kSharingTries times; then the last refusal is thrown.
platform::File OpenRidingOutSharing(const std::function<platform::File()>& open);

}  // namespace db
