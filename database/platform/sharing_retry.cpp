#include "database/platform/sharing_retry.h"

#include <thread>

#include "database/platform/io_error.h"

namespace db {
namespace {

// ERROR_LOCK_VIOLATION: a range of the file is locked by another program.
constexpr int kLockViolation = 33;

void RealPause(std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
}

void NobodyTold(bool) {}

// Tells of the wait once it begins and once it is over, however it ends.
class Wait {
public:
    explicit Wait(const SharingRetryCalls& calls) : calls_(calls) {}
    ~Wait() {
        if (begun_) calls_.waiting(false);
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    void Pause(int failedTry) {
        if (!begun_) calls_.waiting(true);
        begun_ = true;
        calls_.pause(SharingPause(failedTry));
    }

private:
    const SharingRetryCalls& calls_;
    bool begun_ = false;
};

}  // namespace

SharingRetryCalls RealSharingRetryCalls() {
    return {RealPause, NobodyTold};
}

SharingRetryCalls& SharingRetry() {
    static SharingRetryCalls calls = RealSharingRetryCalls();
    return calls;
}

bool IsSharingConflict(int code) {
    return code == kSharingViolation || code == kLockViolation;
}

std::chrono::milliseconds SharingPause(int failedTry) {
    return std::chrono::milliseconds(20 * failedTry);
}

platform::File OpenRidingOutSharing(const std::function<platform::File()>& open) {
    // Copied, so that a test replacing the calls meanwhile changes nothing here.
    const SharingRetryCalls calls = SharingRetry();
    Wait wait(calls);
    for (int failedTry = 1;; ++failedTry) {
        try {
            return open();
        } catch (const IoError& error) {
            if (!IsSharingConflict(error.code()) || failedTry == kSharingTries) throw;
        }
        wait.Pause(failedTry);
    }
}

}  // namespace db
