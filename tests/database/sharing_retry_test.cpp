// Short sharing conflicts ridden out: an opening refused because another
// program holds the file is tried again for about a second, and only a
// conflict that lasts longer is reported.
#include "database/platform/sharing_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "database/platform/io_error.h"
#include "file_test_support.h"
#include "tests/database/contact_edit.h"

namespace {

using namespace filetest;
using namespace std::chrono_literals;

// The calls in use for one test, put back afterwards.
class SharingCalls {
public:
    explicit SharingCalls(db::SharingRetryCalls calls) : saved_(db::SharingRetry()) {
        db::SharingRetry() = calls;
    }
    ~SharingCalls() { db::SharingRetry() = saved_; }
    SharingCalls(const SharingCalls&) = delete;
    SharingCalls& operator=(const SharingCalls&) = delete;

private:
    db::SharingRetryCalls saved_;
};

// What the fake calls saw: the pauses asked for and the waits told of.
std::vector<std::chrono::milliseconds> gPauses;
std::vector<bool> gWaiting;

db::SharingRetryCalls RecordingCalls() {
    gPauses.clear();
    gWaiting.clear();
    return {[](std::chrono::milliseconds pause) { gPauses.push_back(pause); },
            [](bool waiting) { gWaiting.push_back(waiting); }};
}

// An opening refused with `code` the first `refusals` times.
std::function<db::platform::File()> RefusedOpening(int code, int refusals, int& tries) {
    return [code, refusals, &tries] {
        if (++tries <= refusals) throw db::IoError(code);
        return db::platform::File();
    };
}

TEST(SharingRetry, ConflictsAreTriedAgainWithGrowingPausesOtherErrorsAreNot) {
    struct Case {
        const char* what;
        int code;
        int refusals;
        int thrown;  // 0: the file is had
        int tries;
    };
    const Case cases[] = {
        {"no conflict", 0, 0, 0, 1},
        {"sharing violation once", 32, 1, 0, 2},
        {"lock violation twice", 33, 2, 0, 3},
        {"sharing violation nine times", 32, 9, 0, 10},
        {"a lasting conflict", 32, 100, 32, 10},
        {"a lasting lock violation", 33, 100, 33, 10},
        {"access denied", 5, 100, 5, 1},
        {"file not found", 2, 100, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharingCalls calls(RecordingCalls());
        int tries = 0;
        const int thrown =
            ErrorCode([&] { db::OpenRidingOutSharing(RefusedOpening(c.code, c.refusals, tries)); });
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(tries, c.tries);
        ASSERT_EQ(gPauses.size(), static_cast<std::size_t>(c.tries - 1));
        for (std::size_t i = 1; i < gPauses.size(); ++i) EXPECT_GT(gPauses[i], gPauses[i - 1]);
        // The window hears of a wait only when there is one, and of its end.
        const std::vector<bool> told =
            c.tries > 1 ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(gWaiting, told);
    }
}

TEST(SharingRetry, ALastingConflictIsReportedAfterAboutASecond) {
    std::chrono::milliseconds total{0};
    for (int failed = 1; failed < db::kSharingTries; ++failed) total += db::SharingPause(failed);
    EXPECT_GE(total, 500ms);
    EXPECT_LE(total, 1200ms);
    EXPECT_GE(db::kSharingTries, 8);
    EXPECT_LE(db::kSharingTries, 12);
}

// Another process that holds the file with a writer's lock, as a scanner or
// another copy does, and lets it go after `hold` or when this ends.
class TimedHolder {
public:
    TimedHolder(const std::string& path, std::chrono::milliseconds hold)
        : holder_(path, true), releaser_([this, hold] {
              std::unique_lock<std::mutex> lock(mutex_);
              done_.wait_for(lock, hold, [this] { return ended_; });
              holder_.Release();
          }) {}
    ~TimedHolder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        done_.notify_one();
        releaser_.join();
    }
    TimedHolder(const TimedHolder&) = delete;
    TimedHolder& operator=(const TimedHolder&) = delete;

    bool locked() const { return holder_.locked(); }

private:
    LockHolder holder_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool ended_ = false;
    std::thread releaser_;
};

struct HeldChange {
    const char* what;
    void (*run)(const db::DatabaseFile& file);
    std::string after;
};

const HeldChange kChanges[] = {
    {"add",
     [](const db::DatabaseFile& f) {
         db::AddContact(f, {"C", "3"});
     },
     "A\r\n2\r\nB\r\n1\r\nC\r\n3\r\n"},
    {"delete", [](const db::DatabaseFile& f) { db::DeleteContacts(f, "A"); }, "B\r\n1\r\n"},
};

TEST(SharingRetry, AChangeGoesThroughAFileHeldFor200Milliseconds) {
    SharingCalls real(db::RealSharingRetryCalls());
    for (const HeldChange& change : kChanges) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        WriteBytes(path, "B\r\n1\r\nA\r\n2\r\n");
        TimedHolder holder(path, 200ms);
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(ErrorCode([&] { change.run(Bound(path)); }), 0);
        EXPECT_EQ(ReadBytes(path), change.after);
    }
}

TEST(SharingRetry, AFileHeldFor5SecondsIsASharingViolationAndStaysAsItWas) {
    SharingCalls real(db::RealSharingRetryCalls());
    for (const HeldChange& change : kChanges) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        const std::string path = dir.path("db.dat");
        const std::string bytes = "B\r\n1\r\nA\r\n2\r\n";
        WriteBytes(path, bytes);
        TimedHolder holder(path, 5s);
        ASSERT_TRUE(holder.locked());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorCode([&] { change.run(Bound(path)); }), 32);
        // Reported once the retries are over, not once the holder lets go.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"db.dat"});
    }
}

}  // namespace
