// Work beside the caller: done when Finish returns, its failure told
// rather than thrown, and waited for when it is let go without Finish.
#include "database/store/work_beside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

TEST(WorkBeside, FinishWaitsAndTellsAFailure) {
    int done = 0;
    db::WorkBeside fine([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = 1;
    });
    EXPECT_TRUE(fine.Finish());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(fine.Finish());  // once more: nothing to wait for

    db::WorkBeside failing([] { throw std::bad_alloc(); });
    EXPECT_FALSE(failing.Finish());
}

TEST(WorkBeside, LetGoWithoutFinishItIsWaitedFor) {
    std::atomic<bool> done = false;
    {
        db::WorkBeside work([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

}  // namespace
